/*
 * Runs a helper program that holds the lock and lives until its standard input closes. The
 * constructor only starts it; holds waits for the line by which it reports success.
 */
#include "support/lockholder.h"

namespace {
// The program's start and its lock, on a busy machine.
constexpr int WaitMs = 20000;
} // namespace

LockHolder::LockHolder(const QString &folder, Kind kind, const QString &account)
{
    QStringList arguments {folder,
                           kind == Kind::Record ? QStringLiteral("record") : QStringLiteral("ofd")};
    if (!account.isEmpty())
        arguments << account;
    // Its errors appear in the test's own output and stay out of the line that holds reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(qEnvironmentVariable("KOVAR_BINARY_DIR")
                            + QStringLiteral("/tests/support/lockholder"),
                    arguments);
}

LockHolder::~LockHolder()
{
    // It ends when its input closes.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(WaitMs))
        m_process.kill();
    m_process.waitForFinished();
}

bool LockHolder::holds()
{
    // Output may arrive in pieces, so this waits for a whole line. It gives up when the helper
    // ends or stays silent for 20 seconds.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(WaitMs))
            return false;
    }
    return m_process.readLine() == "held\n";
}
