#include "svcwarden/accountprocess.h"

#include <QFile>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace svcwarden {

namespace {

// A terminal that the program would write to, as the warden does, opened anew for writing
// only: the warden's descriptor of it may also read. Async-signal-safe.
bool writeOnlyTerminal(int fd, const char *reopen) noexcept
{
    struct termios terminal = {};
    if (::tcgetattr(fd, &terminal) != 0)
        return true;
    const int writer = ::open(reopen, O_WRONLY | O_NOCTTY);
    if (writer < 0)
        return false;
    const bool moved = ::dup2(writer, fd) == fd;
    ::close(writer);
    return moved;
}

} // namespace

AccountProcess::AccountProcess(const ProgramAccount &account, const QString &workDir,
                               QObject *parent)
    : QProcess(parent)
    , m_account(account)
    , m_workDir(QFile::encodeName(workDir))
    , m_otherAccount(account.uid() != ::geteuid())
{
    setProcessEnvironment(account.environment(QProcessEnvironment::systemEnvironment()));
    setStandardInputFile(QProcess::nullDevice());
}

void AccountProcess::setupChildProcess()
{
    // Between fork and exec: only async-signal-safe calls. The terminal is opened while the
    // warden's rights still allow it.
    if (::setsid() >= 0
        && (!m_otherAccount
            || (writeOnlyTerminal(STDOUT_FILENO, "/proc/self/fd/1")
                && writeOnlyTerminal(STDERR_FILENO, "/proc/self/fd/2")))
        && m_account.enter() && (m_workDir.isEmpty() || ::chdir(m_workDir.constData()) == 0))
        return;
    static const char Message[] = "svcwarden: the program cannot take the rights, the session or "
                                  "the working folder that its queue gives it; it does not run\n";
    // Nothing to do when even this fails: the exit code tells.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, Message, sizeof Message - 1);
    ::_exit(EXIT_NOT_RUN);
}

} // namespace svcwarden
