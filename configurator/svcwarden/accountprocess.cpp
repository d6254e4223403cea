#include "svcwarden/accountprocess.h"

#include <QFile>

#include <unistd.h>

namespace svcwarden {

AccountProcess::AccountProcess(const ProgramAccount &account, const QString &workDir,
                               QObject *parent)
    : QProcess(parent)
    , m_account(account)
    , m_workDir(QFile::encodeName(workDir))
{
    setProcessEnvironment(account.environment(QProcessEnvironment::systemEnvironment()));
    if (!workDir.isEmpty())
        setWorkingDirectory(workDir);
}

void AccountProcess::setupChildProcess()
{
    // Between fork and exec: only async-signal-safe calls.
    if (m_account.enter() && (m_workDir.isEmpty() || ::chdir(m_workDir.constData()) == 0))
        return;
    static const char Message[] = "svcwarden: the program cannot take the rights of its queue's "
                                  "owner; it does not run\n";
    // Nothing to do when even this fails: the exit code tells.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, Message, sizeof Message - 1);
    ::_exit(EXIT_NOT_RUN);
}

} // namespace svcwarden
