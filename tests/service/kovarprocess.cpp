/*
 * Runs the service binary as a child process and lets a test follow it through its merged output.
 * start builds the environment and launches the binary; the waiting and log methods then drain the
 * pipe into m_log. That text only grows, so a line once seen stays findable and positions from
 * logIndex can be compared with each other. The destructor kills a child that still runs, so it
 * does not outlive its test.
 */
#include "kovarprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <csignal>

const QLatin1String KovarProcess::WORKERS_STARTED("Workers controller started");

namespace {

// KOVAR_BINARY names another kovar than the build's own, such as an older one to compare.
QString kovarBinary()
{
    const QString binary = qEnvironmentVariable("KOVAR_BINARY");
    if (!binary.isEmpty())
        return binary;
    const QString buildDir = qEnvironmentVariable("KOVAR_BINARY_DIR");
    return QDir(buildDir).filePath(QStringLiteral("service/kovar"));
}

} // namespace

KovarProcess::KovarProcess(const QString &profileFolder)
    : m_profile(profileFolder)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

KovarProcess::~KovarProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool KovarProcess::start()
{
    QProcessEnvironment env = m_environment;
    // Inserted after the copy, so these three replace entries of the same name in m_environment.
    env.insert(QStringLiteral("ALLUSERSPROFILE"), m_profile);
    env.insert(QStringLiteral("QTKIT_SYSTEM_CLOCK"), QStringLiteral("fake"));
    env.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"), instanceSuffix());
    m_process.setProcessEnvironment(env);
    m_process.start(kovarBinary(), QStringList());
    return m_process.waitForStarted();
}

QString KovarProcess::instanceSuffix()
{
    return QStringLiteral("-test-%1").arg(QCoreApplication::applicationPid());
}

void KovarProcess::collect()
{
    m_log += QString::fromLocal8Bit(m_process.readAll());
}

bool KovarProcess::waitForLog(const QString &text, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    for (;;) {
        collect();
        if (m_log.contains(text))
            return true;
        // Checked after collecting and searching, so the last output of a process that has just
        // ended still counts.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        // Waits in slices of at most 100 ms; with 30 ms left it waits 30.
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

bool KovarProcess::waitForFinished(int msecs)
{
    // QProcess::waitForFinished returns false for a process that has already ended, so the state
    // is asked first.
    const bool finished
            = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(msecs);
    collect();
    return finished;
}

void KovarProcess::sendSignal(int signalNumber)
{
    ::kill(pid_t(m_process.processId()), signalNumber);
}

QString KovarProcess::log()
{
    collect();
    return m_log;
}

int KovarProcess::logCount(const QString &text)
{
    return log().count(text);
}

int KovarProcess::logIndex(const QString &text)
{
    return log().indexOf(text);
}
