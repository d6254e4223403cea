// Plays systemd's part for the register's socket units and the services manager where no
// systemd runs (the road, the tests): "socketunit [--unit <unit>] [--name <name>] --listen
// <address>:<port> [--listen ...] -- <program> [<argument>...]" listens on each address and
// port (an IPv6 address in brackets, "[::1]:3333", as ListenStream= writes it), as the unit
// <unit> ("register" unless given) does, says "listening", and runs the program with those
// sockets passed as systemd passes them to the unit's service (LISTEN_FDS, LISTEN_PID and
// LISTEN_FDNAMES with the name, "kovar" unless given), saying "started <process id>" each
// time. Like the installation's units it lets another unit of its account listen on the
// same places (ReusePort=yes), and on a computer without IPv6 it leaves the IPv6 addresses
// out, as systemd does, and says so. It starts the program again RestartMs after it ends,
// however it ended, as Restart=always does, and holds the sockets all along.
//
// Lines on its input do what systemctl does to the units and the service, one at a time:
//   listen <unit> <address>:<port>...  starts another unit ("enable --now"): "listening
//                                      <unit>", or "failed <unit>: <why>" when it cannot
//                                      listen on all of them, and then it holds none;
//   close <unit>                       stops a unit ("disable --now"): its sockets are
//                                      closed, and the program keeps what it was passed;
//                                      "closed <unit>";
//   restart                            stops the program as systemd stops the service and
//                                      starts it again at once with the sockets of every unit
//                                      that listens then.
// SIGTERM or SIGINT is passed on to the program, and once the program has ended, this ends
// too. Like systemd it takes up the processes the program leaves behind, so that nothing it
// started lingers unreaped.
#include "qtkit/listeningsocket.h"
#include "qtkit/socketactivation.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using qtkit::ListeningSocket;
using qtkit::SocketActivation;

namespace {

// As systemd's RestartSec= has it by default.
constexpr long RestartMs = 100;

using Units = std::map<std::string, std::vector<int>>;

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The socket of one ListenStream= line; -1 with errno set when there is none, and 0 as errno
// for an IPv6 address on a computer without IPv6, which is left out.
int listenOn(const std::string &place)
{
    const size_t colon = place.rfind(':');
    errno = EINVAL;
    if (colon == std::string::npos)
        return -1;
    std::string address = place.substr(0, colon);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    const QHostAddress host(QString::fromStdString(address));
    const int port = std::atoi(place.c_str() + colon + 1);
    if (host.isNull() || port <= 0 || port > 65535)
        return -1;
    if (host.protocol() == QAbstractSocket::IPv6Protocol && !ListeningSocket::hasIpv6()) {
        std::fprintf(stderr, "socketunit: this computer has no IPv6: %s is left out\n",
                     place.c_str());
        errno = 0;
        return -1;
    }
    return ListeningSocket::open(host, quint16(port), ListeningSocket::Sharing::SameAccount);
}

// The sockets of one unit, all or none; false, with why, when one cannot be had.
bool listenAll(const std::vector<std::string> &places, std::vector<int> *sockets, std::string *why)
{
    for (const std::string &place : places) {
        const int fd = listenOn(place);
        if (fd >= 0) {
            sockets->push_back(fd);
        } else if (errno != 0) {
            *why = "cannot listen on " + place + ": " + std::strerror(errno);
            for (const int held : *sockets)
                ::close(held);
            sockets->clear();
            return false;
        }
    }
    return true;
}

// In the child: the sockets from descriptor 3 on, open across exec, and nothing else of
// this process's.
[[noreturn]] void run(const std::vector<int> &sockets, const std::string &name, char **program,
                      const sigset_t &signals)
{
    const int count = int(sockets.size());
    const int first = SocketActivation::FirstDescriptor;
    std::vector<int> moved;
    for (const int fd : sockets)
        moved.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, first + count));
    for (int i = 0; i < count; ++i) {
        if (moved[size_t(i)] < 0 || ::dup2(moved[size_t(i)], first + i) != first + i)
            ::_exit(127);
    }
    std::string names;
    for (int i = 0; i < count; ++i)
        names += (i > 0 ? ":" : "") + name;
    ::setenv(SocketActivation::CountVariable, std::to_string(count).c_str(), 1);
    ::setenv(SocketActivation::PidVariable, std::to_string(::getpid()).c_str(), 1);
    ::setenv(SocketActivation::NamesVariable, names.c_str(), 1);
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    ::execvp(program[0], program);
    std::perror("socketunit");
    ::_exit(127);
}

std::vector<int> allSockets(const Units &units)
{
    std::vector<int> sockets;
    for (const auto &unit : units)
        sockets.insert(sockets.end(), unit.second.cbegin(), unit.second.cend());
    return sockets;
}

// Carries out one line of the input.
void control(const std::string &line, Units *units, pid_t program, bool *restarting)
{
    std::istringstream words(line);
    std::string action;
    std::string unit;
    words >> action >> unit;
    if (action == "listen" && !unit.empty()) {
        std::vector<std::string> places;
        for (std::string place; words >> place;)
            places.push_back(place);
        std::vector<int> sockets;
        std::string why;
        if (units->count(unit) == 0 && listenAll(places, &sockets, &why)) {
            (*units)[unit] = sockets;
            say("listening " + unit);
        } else {
            say("failed " + unit + ": " + (why.empty() ? "it listens already" : why));
        }
    } else if (action == "close" && units->count(unit) != 0) {
        for (const int fd : units->at(unit))
            ::close(fd);
        units->erase(unit);
        say("closed " + unit);
    } else if (action == "restart") {
        *restarting = true;
        if (program > 0)
            ::kill(program, SIGTERM);
    } else {
        say("failed: cannot do \"" + line + "\"");
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> places;
    std::string unit = "register";
    std::string name = "kovar";
    int programAt = 0;
    for (int i = 1; i < argc && programAt == 0; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            programAt = i + 1;
        } else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else if (std::strcmp(argv[i], "--unit") == 0 && i + 1 < argc) {
            unit = argv[++i];
        } else if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc) {
            places.push_back(argv[++i]);
        } else {
            programAt = -1;
        }
    }
    if (programAt <= 0 || programAt >= argc || places.empty()) {
        std::fprintf(stderr, "usage: socketunit [--unit <unit>] [--name <name>] --listen "
                             "<address>:<port> [--listen ...] -- <program> [<argument>...]\n");
        return 2;
    }
    Units units;
    std::string why;
    if (!listenAll(places, &units[unit], &why)) {
        std::fprintf(stderr, "socketunit: %s\n", why.c_str());
        return 1;
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT})
        sigaddset(&signals, signal);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalled = ::signalfd(-1, &signals, SFD_CLOEXEC);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    say("listening");

    bool stopping = false;
    bool restarting = false;
    bool reading = true;
    std::string input;
    pid_t program = -1;
    timespec restartAt = {};
    for (;;) {
        if (program < 0 && !stopping) {
            timespec now = {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (restarting || now.tv_sec > restartAt.tv_sec
                || (now.tv_sec == restartAt.tv_sec && now.tv_nsec >= restartAt.tv_nsec)) {
                restarting = false;
                program = ::fork();
                if (program == 0)
                    run(allSockets(units), name, argv + programAt, signals);
                say("started " + std::to_string(program));
            }
        }
        if (program < 0 && stopping)
            return 0;
        pollfd waits[] = {{signalled, POLLIN, 0}, {reading ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(waits, 2, program < 0 ? int(RestartMs) : -1) <= 0)
            continue;
        if (waits[1].revents != 0) {
            char bytes[512];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            reading = count > 0;
            input.append(bytes, reading ? size_t(count) : 0);
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                control(input.substr(0, end), &units, program, &restarting);
                input.erase(0, end + 1);
            }
        }
        signalfd_siginfo info = {};
        if (waits[0].revents == 0 || ::read(signalled, &info, sizeof info) != sizeof info)
            continue;
        if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) {
            stopping = true;
            if (program > 0)
                ::kill(program, SIGTERM);
        } else if (info.ssi_signo == SIGCHLD) {
            pid_t ended;
            while ((ended = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
                if (ended != program)
                    continue;
                program = -1;
                ::clock_gettime(CLOCK_MONOTONIC, &restartAt);
                restartAt.tv_nsec += RestartMs * 1000000;
                if (restartAt.tv_nsec >= 1000000000) {
                    restartAt.tv_nsec -= 1000000000;
                    ++restartAt.tv_sec;
                }
            }
        }
    }
}
