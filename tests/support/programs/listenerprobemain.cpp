// A program of the services manager's queue that tells what it was given and hands
// listening sockets over as kovar does: "listenerprobe <record> <action> [<port>]" writes
// into <record> its process id, the variables that pass descriptors, every descriptor it
// has open (with the port of each TCP socket), and what it did:
//   idle            nothing more;
//   listen <port>   listens on 127.0.0.1:<port>, through the sockets passed for that port
//                   when there are any ("inherited") or a new one ("listening"), and hands
//                   them over (words after the port change nothing);
//   udp             hands a UDP socket over;
//   unlistening     hands a TCP socket that does not listen over;
//   many            hands more listening sockets over than the manager keeps.
// Then it runs until it is killed (or two minutes have passed).
#include "qtkit/keptlisteners.h"
#include "qtkit/listenerhandover.h"
#include "qtkit/listeningsocket.h"
#include "qtkit/socketactivation.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using qtkit::ListeningSocket;

namespace {

std::string variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "-";
}

// What the process was started with, before it takes anything.
std::string startRecord()
{
    using qtkit::SocketActivation;
    std::string record = "pid " + std::to_string(::getpid()) + "\n";
    for (const char *name : {SocketActivation::PidVariable, SocketActivation::CountVariable,
                             SocketActivation::NamesVariable, SocketActivation::HandOverVariable})
        record += std::string(name) + " " + variable(name) + "\n";
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return record;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == ::dirfd(folder))
            continue;
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) < 0)
            continue;
        record += std::string("fd ") + entry->d_name + " " + target + "\n";
        if (const auto place = ListeningSocket::placeOf(std::atoi(entry->d_name)))
            record += std::string("port ") + entry->d_name + " " + std::to_string(place->port)
                      + "\n";
    }
    ::closedir(folder);
    return record;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: listenerprobe <record> idle|listen <port>|udp|unlistening|many\n");
        return 2;
    }
    std::string record = startRecord();
    const std::string action = argv[2];
    std::vector<int> handed;
    if (action == "listen" && argc >= 4) {
        const quint16 port = quint16(std::atoi(argv[3]));
        for (const qtkit::KeptListeners::Socket &socket : qtkit::KeptListeners::take()) {
            if (ListeningSocket::placeOf(socket.descriptor)->port == port)
                handed.push_back(socket.descriptor);
        }
        record += handed.empty() ? "listening " : "inherited ";
        if (handed.empty())
            handed.push_back(ListeningSocket::open(QHostAddress(QHostAddress::LocalHost), port));
        record += std::to_string(port) + "\n";
    } else if (action == "udp") {
        handed.push_back(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    } else if (action == "unlistening") {
        handed.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    } else if (action == "many") {
        for (int i = 0; i <= qtkit::ListenerHandOver::MaxSockets; ++i)
            handed.push_back(ListeningSocket::open(QHostAddress(QHostAddress::LocalHost), 0));
    }
    if (!handed.empty())
        record += qtkit::KeptListeners::keep(handed) ? "handed yes\n" : "handed no\n";

    const std::string part = std::string(argv[1]) + ".part";
    FILE *file = std::fopen(part.c_str(), "w");
    if (!file || std::fputs(record.c_str(), file) < 0 || std::fclose(file) != 0
        || std::rename(part.c_str(), argv[1]) != 0)
        return 1;
    ::sleep(120);
    return 0;
}
