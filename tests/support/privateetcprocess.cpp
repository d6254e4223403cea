/*
 * Gives a child process its own /etc by bind-mounting a copy over it in a new mount namespace.
 * prepare() makes the copy in a temporary folder and must succeed before start(), whose forked
 * child does the mounting in setupChildProcess(). unavailable() tries that whole path once with a
 * harmless program.
 */
#include "privateetcprocess.h"

#include <QStandardPaths>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr int CopyWaitMs = 60000;

// Only what is safe between fork and exec: no allocation, no lock.
[[noreturn]] void fail(const char *message)
{
    size_t length = 0;
    while (message[length])
        ++length;
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, length);
    ::_exit(PrivateEtcProcess::NoPrivateEtc);
}

} // namespace

PrivateEtcProcess::PrivateEtcProcess() = default;

PrivateEtcProcess::~PrivateEtcProcess()
{
    // The members go before the QProcess base does, so a process still running here would lose the
    // folder mounted as its /etc.
    if (state() != NotRunning) {
        kill();
        waitForFinished();
    }
}

bool PrivateEtcProcess::prepare()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for a copy of /etc: %1")
                          .arg(m_dir.errorString());
        return false;
    }
    const QString copy = m_dir.filePath(QStringLiteral("etc"));
    QProcess cp;
    cp.start(QStringLiteral("cp"),
             {QStringLiteral("-a"), QStringLiteral("--"), QStringLiteral("/etc"), copy});
    if (!cp.waitForFinished(CopyWaitMs) || cp.exitStatus() != QProcess::NormalExit
        || cp.exitCode() != 0) {
        m_error = QStringLiteral("/etc cannot be copied: %1 %2")
                          .arg(cp.errorString(), QString::fromLocal8Bit(cp.readAllStandardError()));
        return false;
    }
    // Set only after a complete copy, since setupChildProcess() takes an empty path as not
    // prepared. Encoding it here spares the forked child an allocation.
    m_copy = QFile::encodeName(copy);
    return true;
}

QString PrivateEtcProcess::unavailable()
{
    // Worked out at the first call and kept for the life of the program, so /etc is copied for the
    // probe once at most.
    static const QString problem = [] {
        if (::geteuid() != 0)
            return QStringLiteral("a mount namespace of its own takes root");
        PrivateEtcProcess probe;
        if (!probe.prepare())
            return probe.errorText();
        // A child that fails in setupChildProcess() exits with NoPrivateEtc, and its message on
        // standard error becomes part of the reason returned.
        probe.start(QStandardPaths::findExecutable(QStringLiteral("true")), QStringList());
        if (!probe.waitForFinished(CopyWaitMs) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0) {
            return QStringLiteral("a process cannot have a private /etc here: %1 %2")
                    .arg(probe.errorString(),
                         QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
        }
        return QString();
    }();
    return problem;
}

void PrivateEtcProcess::setupChildProcess()
{
    if (m_copy.isEmpty())
        fail("no copy of /etc was prepared\n");
    // The order matters: the namespace must be separate before its mounts are made private, and
    // both must hold before /etc is covered, or the copy could cover the computer's own /etc.
    if (::unshare(CLONE_NEWNS) != 0)
        fail("no mount namespace of its own (unshare)\n");
    // Nothing mounted here reaches the computer's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail("the mounts cannot be made private\n");
    if (::mount(m_copy.constData(), "/etc", nullptr, MS_BIND, nullptr) != 0)
        fail("the copy of /etc cannot be put in its place\n");
}
