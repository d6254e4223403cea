// Plays systemd's part for the register's socket units and the services manager where no
// systemd runs (the road, the tests), with the units as "svcwarden -i" writes them:
// "socketunit --unit <socket unit> [--unit ...] -- <program> [<argument>...]" starts each
// socket unit ("svcwarden-register@3333.socket", "svcwarden-register-network@3333.socket"),
// listening where its ListenStream= lines say and as its BindIPv6Only= says, says
// "listening", and runs the program with those sockets passed as systemd passes them to the
// unit's service (LISTEN_FDS, LISTEN_PID and LISTEN_FDNAMES with the unit's
// FileDescriptorName=), saying "started <process id>" each time. Like the units it lets
// another unit of its account listen on the same places (ReusePort=yes), and on a computer
// without IPv6 it leaves the IPv6 addresses out, as systemd does, and says so. The program
// is started again RestartMs after it ends when the service's Restart= says so ("always",
// or "on-failure": an exit code other than 0, or a signal other than SIGHUP, SIGINT,
// SIGTERM and SIGPIPE); otherwise, or while a restart is due, a client that connects to a
// held socket starts it, as socket activation does. The sockets are held all along.
//
// Lines on its input do what systemctl does to the units and the service, one at a time:
//   start <socket unit>   "enable --now": "listening <unit>", or "failed <unit>: <why>"
//                         when it cannot listen on all of its places, and then it holds none;
//   stop <socket unit>    "disable --now": its sockets are closed, and the program keeps
//                         what it was passed; "stopped <unit>";
//   restart               stops the program as systemd stops the service and starts it
//                         again at once with the sockets of every unit that listens then.
// SIGTERM or SIGINT is passed on to the program, and once the program has ended, this ends
// too. Like systemd it takes up the processes the program leaves behind, so that nothing it
// started lingers unreaped.
#include "svcwarden/unitinstaller.h"

#include "qtkit/listeningsocket.h"
#include "qtkit/socketactivation.h"

#include <QList>
#include <QPair>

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

// A unit's settings, in the order it gives them.
using Settings = QList<QPair<QString, QString>>;

struct Unit
{
    std::vector<int> sockets;
    // What the service's process finds in LISTEN_FDNAMES for them.
    std::string name;
    // The service it starts.
    QString service;
};

using Units = std::map<std::string, Unit>;

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The unit of that name as "svcwarden -i" writes it for the program, the instance of a
// template put in; false when it writes no such unit.
bool unitSettings(const std::string &name, const char *program, Settings *settings)
{
    const QString unit = QString::fromStdString(name);
    const int at = unit.indexOf(QLatin1Char('@'));
    const int dot = unit.lastIndexOf(QLatin1Char('.'));
    const QString instance = at > 0 && dot > at ? unit.mid(at + 1, dot - at - 1) : QString();
    const QString file = instance.isEmpty() ? unit : unit.left(at + 1) + unit.mid(dot);
    const QString text = svcwarden::UnitInstaller::unitFiles(QString::fromLocal8Bit(program),
                                                             QString(), QString())
                                 .value(file);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('#')))
            settings->append(
                    {line.left(equals).trimmed(),
                     line.mid(equals + 1).trimmed().replace(QStringLiteral("%i"), instance)});
    }
    return !text.isEmpty();
}

QStringList valuesOf(const Settings &settings, const QString &key)
{
    QStringList values;
    for (const auto &setting : settings) {
        if (setting.first == key)
            values << setting.second;
    }
    return values;
}

// The socket of one ListenStream= line: a port alone is every address, "address:port" and
// "[address]:port" that address. On every address of IPv6, IPv4 is taken too unless the
// unit says BindIPv6Only=ipv6-only (the kernel's default, net.ipv6.bindv6only, is 0). -1
// with errno set when there is none, and 0 as errno for an IPv6 address on a computer
// without IPv6, which is left out.
int listenOn(const QString &place, bool ipv6Only)
{
    const int colon = place.lastIndexOf(QLatin1Char(':'));
    QString address = place.left(colon);
    if (address.size() > 2 && address.startsWith(QLatin1Char('['))
        && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    bool isNumber = false;
    const uint port = place.mid(colon + 1).toUInt(&isNumber);
    QHostAddress host = colon < 0 ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    if (host == QHostAddress(QHostAddress::AnyIPv6) && !ipv6Only)
        host = QHostAddress(QHostAddress::Any);
    errno = EINVAL;
    if (!isNumber || host.isNull() || port == 0 || port > 65535)
        return -1;
    if (host.protocol() == QAbstractSocket::IPv6Protocol && !ListeningSocket::hasIpv6()) {
        std::fprintf(stderr, "socketunit: this computer has no IPv6: %s is left out\n",
                     qPrintable(place));
        errno = 0;
        return -1;
    }
    return ListeningSocket::open(host, quint16(port), ListeningSocket::Sharing::SameAccount);
}

// The unit listening on all its places, or on none; false, with why, when it cannot.
bool startUnit(const std::string &name, const char *program, Unit *unit, std::string *why)
{
    Settings settings;
    if (!unitSettings(name, program, &settings)) {
        *why = "svcwarden writes no unit " + name;
        return false;
    }
    const QString bind = valuesOf(settings, QStringLiteral("BindIPv6Only")).value(0);
    unit->name = valuesOf(settings, QStringLiteral("FileDescriptorName")).value(0).toStdString();
    unit->service = valuesOf(settings, QStringLiteral("Service")).value(0);
    for (const QString &place : valuesOf(settings, QStringLiteral("ListenStream"))) {
        const int fd = listenOn(place, bind == QLatin1String("ipv6-only"));
        if (fd >= 0) {
            unit->sockets.push_back(fd);
        } else if (errno != 0) {
            *why = "cannot listen on " + place.toStdString() + ": " + std::strerror(errno);
            for (const int held : unit->sockets)
                ::close(held);
            unit->sockets.clear();
            return false;
        }
    }
    return true;
}

// Whether the service's Restart= has it started again after it ended with that status.
bool restartsAfter(const QString &restart, int status)
{
    if (restart == QLatin1String("always"))
        return true;
    if (restart != QLatin1String("on-failure"))
        return false;
    if (WIFEXITED(status))
        return WEXITSTATUS(status) != 0;
    const int signal = WTERMSIG(status);
    return signal != SIGHUP && signal != SIGINT && signal != SIGTERM && signal != SIGPIPE;
}

// In the child: the sockets from descriptor 3 on, open across exec, and nothing else of
// this process's.
[[noreturn]] void run(const Units &units, char **program, const sigset_t &signals)
{
    std::vector<int> sockets;
    std::string names;
    for (const auto &unit : units) {
        for (const int fd : unit.second.sockets) {
            sockets.push_back(fd);
            names += (names.empty() ? "" : ":") + unit.second.name;
        }
    }
    const int count = int(sockets.size());
    const int first = SocketActivation::FirstDescriptor;
    std::vector<int> moved;
    for (const int fd : sockets)
        moved.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, first + count));
    for (int i = 0; i < count; ++i) {
        if (moved[size_t(i)] < 0 || ::dup2(moved[size_t(i)], first + i) != first + i)
            ::_exit(127);
    }
    ::setenv(SocketActivation::CountVariable, std::to_string(count).c_str(), 1);
    ::setenv(SocketActivation::PidVariable, std::to_string(::getpid()).c_str(), 1);
    ::setenv(SocketActivation::NamesVariable, names.c_str(), 1);
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    ::execvp(program[0], program);
    std::perror("socketunit");
    ::_exit(127);
}

// Carries out one line of the input.
void control(const std::string &line, const char *program, Units *units, pid_t running,
             bool *restarting)
{
    std::istringstream words(line);
    std::string action;
    std::string name;
    words >> action >> name;
    if (action == "start" && !name.empty()) {
        Unit unit;
        std::string why;
        if (units->count(name) == 0 && startUnit(name, program, &unit, &why)) {
            (*units)[name] = unit;
            say("listening " + name);
        } else {
            say("failed " + name + ": " + (why.empty() ? "it listens already" : why));
        }
    } else if (action == "stop" && units->count(name) != 0) {
        for (const int fd : units->at(name).sockets)
            ::close(fd);
        units->erase(name);
        say("stopped " + name);
    } else if (action == "restart") {
        *restarting = true;
        if (running > 0)
            ::kill(running, SIGTERM);
    } else {
        say("failed: cannot do \"" + line + "\"");
    }
}

// Whether a client waits on a held socket, which starts the service.
bool clientWaits(const Units &units)
{
    std::vector<pollfd> sockets;
    for (const auto &unit : units) {
        for (const int fd : unit.second.sockets)
            sockets.push_back({fd, POLLIN, 0});
    }
    return ::poll(sockets.data(), nfds_t(sockets.size()), 0) > 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> names;
    int programAt = 0;
    for (int i = 1; i < argc && programAt == 0; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            programAt = i + 1;
        else if (std::strcmp(argv[i], "--unit") == 0 && i + 1 < argc)
            names.push_back(argv[++i]);
        else
            programAt = -1;
    }
    if (programAt <= 0 || programAt >= argc || names.empty()) {
        std::fprintf(stderr, "usage: socketunit --unit <socket unit> [--unit ...] -- <program> "
                             "[<argument>...]\n");
        return 2;
    }
    const char *program = argv[programAt];
    Units units;
    for (const std::string &name : names) {
        std::string why;
        if (!startUnit(name, program, &units[name], &why)) {
            std::fprintf(stderr, "socketunit: %s\n", why.c_str());
            return 1;
        }
    }
    Settings service;
    unitSettings(units.begin()->second.service.toStdString(), program, &service);
    const QString restart = valuesOf(service, QStringLiteral("Restart")).value(0);

    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT})
        sigaddset(&signals, signal);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalled = ::signalfd(-1, &signals, SFD_CLOEXEC);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    say("listening");

    bool stopping = false;
    // The service is to start: at once, or once its restart is due.
    bool starting = true;
    bool restarting = false;
    bool reading = true;
    std::string input;
    pid_t running = -1;
    timespec restartAt = {};
    for (;;) {
        if (running < 0 && !stopping) {
            timespec now = {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const bool due
                    = starting
                      && (now.tv_sec > restartAt.tv_sec
                          || (now.tv_sec == restartAt.tv_sec && now.tv_nsec >= restartAt.tv_nsec));
            if (restarting || due || clientWaits(units)) {
                restarting = false;
                starting = false;
                running = ::fork();
                if (running == 0)
                    run(units, argv + programAt, signals);
                say("started " + std::to_string(running));
            }
        }
        if (running < 0 && stopping)
            return 0;
        pollfd waits[] = {{signalled, POLLIN, 0}, {reading ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(waits, 2, running < 0 ? int(RestartMs) : -1) <= 0)
            continue;
        if (waits[1].revents != 0) {
            char bytes[512];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            reading = count > 0;
            input.append(bytes, reading ? size_t(count) : 0);
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                control(input.substr(0, end), program, &units, running, &restarting);
                input.erase(0, end + 1);
            }
        }
        signalfd_siginfo info = {};
        if (waits[0].revents == 0 || ::read(signalled, &info, sizeof info) != sizeof info)
            continue;
        if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) {
            stopping = true;
            if (running > 0)
                ::kill(running, SIGTERM);
        } else if (info.ssi_signo == SIGCHLD) {
            pid_t ended;
            int status = 0;
            while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
                if (ended != running)
                    continue;
                running = -1;
                starting = restartsAfter(restart, status);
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
