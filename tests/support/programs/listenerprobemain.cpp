// A program of the services manager's queue that tells what it was given and hands
// listening sockets over as a service does: "listenerprobe <record> <action> [<port>]"
// writes into <record> its process id, the variables that pass descriptors, every
// descriptor it has open (with the port of each TCP socket), and what it did:
//   idle            nothing more;
//   listen <port>   listens on 127.0.0.1:<port>, through the socket passed for it when there
//                   is one ("inherited") or a new one ("listening"), and hands it over;
//   udp             hands a UDP socket over;
//   unlistening     hands a TCP socket that does not listen over;
//   many            hands more listening sockets over than the manager keeps.
// Then it runs until it is killed (or two minutes have passed).
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const char HandOverVariable[] = "QTKIT_LISTENERS_HANDOVER";

int portOf(int fd)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || address.sin_family != AF_INET)
        return -1;
    return ntohs(address.sin_port);
}

int listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 16) != 0)
        return -1;
    return fd;
}

bool handOver(const std::vector<int> &descriptors)
{
    const char *handOverFd = std::getenv(HandOverVariable);
    if (!handOverFd)
        return false;
    char payload = 'L';
    iovec data = {&payload, sizeof payload};
    std::vector<char> control(CMSG_SPACE(sizeof(int) * descriptors.size()));
    msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
    std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
    return ::sendmsg(std::atoi(handOverFd), &message, MSG_NOSIGNAL) == 1;
}

std::string variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "-";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: listenerprobe <record> idle|listen <port>|udp|unlistening|many\n");
        return 2;
    }
    std::string record = "pid " + std::to_string(::getpid()) + "\n";
    record += "LISTEN_PID " + variable("LISTEN_PID") + "\n";
    record += "LISTEN_FDS " + variable("LISTEN_FDS") + "\n";
    record += std::string(HandOverVariable) + " " + variable(HandOverVariable) + "\n";
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 1;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == ::dirfd(folder))
            continue;
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) < 0)
            continue;
        record += std::string("fd ") + entry->d_name + " " + target + "\n";
        const int port = portOf(std::atoi(entry->d_name));
        if (port >= 0)
            record += std::string("port ") + entry->d_name + " " + std::to_string(port) + "\n";
    }
    ::closedir(folder);

    const std::string action = argv[2];
    std::vector<int> handed;
    if (action == "listen" && argc == 4) {
        const int port = std::atoi(argv[3]);
        const char *passed = std::getenv("LISTEN_FDS");
        for (int fd = 3; passed && fd < 3 + std::atoi(passed); ++fd) {
            if (portOf(fd) == port)
                handed.push_back(fd);
        }
        record += handed.empty() ? "listening " : "inherited ";
        if (handed.empty())
            handed.push_back(listenOn(port));
        record += std::to_string(port) + "\n";
    } else if (action == "udp") {
        handed.push_back(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    } else if (action == "unlistening") {
        handed.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    } else if (action == "many") {
        for (int i = 0; i < 17; ++i)
            handed.push_back(listenOn(0));
    }
    if (!handed.empty())
        record += handOver(handed) ? "handed yes\n" : "handed no\n";

    const std::string part = std::string(argv[1]) + ".part";
    FILE *file = std::fopen(part.c_str(), "w");
    if (!file || std::fputs(record.c_str(), file) < 0 || std::fclose(file) != 0
        || std::rename(part.c_str(), argv[1]) != 0)
        return 1;
    ::sleep(120);
    return 0;
}
