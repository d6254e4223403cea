/*
 * Starts Xvfb and then openbox as child processes and points this process's environment at the new
 * display. The constructor blocks until the server reports its display number over a pipe, because
 * DISPLAY and the window manager both depend on it. A failure leaves an error text and the
 * environment as it was.
 */
#include "support/privatedisplay.h"

#include <QByteArray>
#include <QList>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// The server picks a free display and writes its number there.
constexpr int DisplayNumberWaitMs = 30000;

// Runs program with arguments, its output and errors gone; fdToKeep stays open in it.
pid_t start(const QList<QByteArray> &command, int fdToKeep = -1)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, STDIN_FILENO);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
        if (fd != fdToKeep)
            ::close(fd);
    }
    std::vector<char *> arguments;
    for (const QByteArray &argument : command)
        arguments.push_back(const_cast<char *>(argument.constData()));
    arguments.push_back(nullptr);
    ::execvp(arguments.front(), arguments.data());
    ::_exit(127);
}

void end(pid_t pid)
{
    // kill would take -1 as every process it may signal and 0 as the caller's own group, so a
    // program that never started is passed over.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

PrivateDisplay::PrivateDisplay(const QSize &screen)
{
    int pipe[2] = {-1, -1};
    if (::pipe(pipe) != 0) {
        m_error = QStringLiteral("no pipe for the display number");
        return;
    }
    const QByteArray size = QByteArray::number(screen.width()) + 'x'
                            + QByteArray::number(screen.height()) + "x24";
    m_server = start({"Xvfb", "-displayfd", QByteArray::number(pipe[1]), "-nolisten", "tcp",
                      "-screen", "0", size},
                     pipe[1]);
    ::close(pipe[1]);
    QByteArray number;
    pollfd readable {pipe[0], POLLIN, 0};
    char c = 0;
    // The number comes byte by byte up to the newline: "99\n" gives "99". As this process has
    // closed its write end, a server that exits early ends the loop at end of file, not after the
    // full wait.
    while (::poll(&readable, 1, DisplayNumberWaitMs) == 1 && ::read(pipe[0], &c, 1) == 1
           && c != '\n')
        number += c;
    ::close(pipe[0]);
    if (m_server < 0 || number.isEmpty()) {
        m_error = QStringLiteral("Xvfb gave no display; tools/setup installs it");
        return;
    }
    ::setenv("DISPLAY", QByteArray(':' + number).constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    m_windowManager = start({"openbox", "--sm-disable"});
}

PrivateDisplay::~PrivateDisplay()
{
    // The window manager is a client of the server, so it goes first, while its display still
    // exists.
    end(m_windowManager);
    end(m_server);
}
