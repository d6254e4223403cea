// Plays systemd's part for the register's socket unit and the services manager where no
// systemd runs (the road, the tests): "socketunit [--name <name>] --listen <address>:<port>
// [--listen ...] -- <program> [<argument>...]" listens on each address and port (an IPv6
// address in brackets, "[::1]:3333", as ListenStream= writes it), as the unit does, says
// "listening", and runs the program with those sockets passed as systemd passes them to
// the unit's service (LISTEN_FDS, LISTEN_PID and LISTEN_FDNAMES with the name, "kovar"
// unless given), saying "started <process id>" each time. It starts the program again
// RestartMs after it ends, however it ended, as Restart=always does, and holds the
// sockets all along. SIGTERM or SIGINT is passed on to
// the program, and once the program has ended, this ends too. Like systemd it takes up
// the processes the program leaves behind, so that nothing it started lingers unreaped.
#include "qtkit/listeningsocket.h"
#include "qtkit/socketactivation.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using qtkit::SocketActivation;

namespace {

// As systemd's RestartSec= has it by default.
constexpr long RestartMs = 100;

int listenOn(const std::string &place)
{
    const size_t colon = place.rfind(':');
    if (colon == std::string::npos)
        return -1;
    std::string address = place.substr(0, colon);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    const QHostAddress host(QString::fromStdString(address));
    const int port = std::atoi(place.c_str() + colon + 1);
    if (host.isNull() || port <= 0 || port > 65535)
        return -1;
    return qtkit::ListeningSocket::open(host, quint16(port));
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

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sockets;
    std::string name = "kovar";
    int programAt = 0;
    for (int i = 1; i < argc && programAt == 0; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            programAt = i + 1;
        } else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc) {
            const int fd = listenOn(argv[++i]);
            if (fd < 0) {
                std::fprintf(stderr, "socketunit: cannot listen on %s: %s\n", argv[i],
                             std::strerror(errno));
                return 1;
            }
            sockets.push_back(fd);
        } else {
            programAt = -1;
        }
    }
    if (programAt <= 0 || programAt >= argc || sockets.empty()) {
        std::fprintf(stderr, "usage: socketunit [--name <name>] --listen <address>:<port> "
                             "[--listen ...] -- <program> [<argument>...]\n");
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT})
        sigaddset(&signals, signal);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::printf("listening\n");
    std::fflush(stdout);

    bool stopping = false;
    pid_t program = -1;
    timespec restartAt = {};
    for (;;) {
        if (program < 0 && !stopping) {
            timespec now = {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec > restartAt.tv_sec
                || (now.tv_sec == restartAt.tv_sec && now.tv_nsec >= restartAt.tv_nsec)) {
                program = ::fork();
                if (program == 0)
                    run(sockets, name, argv + programAt, signals);
                std::printf("started %d\n", int(program));
                std::fflush(stdout);
            }
        }
        if (program < 0 && stopping)
            return 0;
        const timespec wait = {0, RestartMs * 1000000};
        siginfo_t info = {};
        const int signal = ::sigtimedwait(&signals, &info, program < 0 ? &wait : nullptr);
        if (signal == SIGTERM || signal == SIGINT) {
            stopping = true;
            if (program > 0)
                ::kill(program, SIGTERM);
        } else if (signal == SIGCHLD) {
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
