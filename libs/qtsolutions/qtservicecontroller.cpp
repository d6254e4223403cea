/*
 * Passes questions and orders about one service to the backend that the environment picks at
 * construction, and adds what a backend leaves out: logging of failed reads, the presence lock,
 * the wait for a stop and the run of the installer. m_backend may be null; the manager's reads
 * then answer false or empty and the actions fail, so it is tested before each use. The flag
 * m_cancelled is shared with the systemd backend and the wait in stop(), and is never cleared once
 * set.
 */
#include "qtsolutions/qtservicecontroller.h"

#include "qtsolutions/fakeservicebackend.h"
#include "qtsolutions/servicepresence.h"
#include "qtsolutions/servicetimings.h"
#include "qtsolutions/systemdservicebackend.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace {

// Null when the environment names no usable backend. The systemd backend keeps the pointer to the
// flag, which must outlive it; the fake one runs no process and gets none.
std::unique_ptr<ServiceBackend> backendFromEnvironment(const std::atomic<bool> *cancelled)
{
    const QString kind = qEnvironmentVariable("QTSOLUTIONS_SERVICE_BACKEND");
    if (kind.isEmpty() || kind == QLatin1String("systemd"))
        return std::make_unique<SystemdServiceBackend>(cancelled);
    if (kind == QLatin1String("fake")) {
        const QString stateFile = qEnvironmentVariable("QTSOLUTIONS_SERVICE_STATE");
        if (!stateFile.isEmpty())
            return std::make_unique<FakeServiceBackend>(stateFile);
        qWarning() << "The fake service backend needs QTSOLUTIONS_SERVICE_STATE";
        return nullptr;
    }
    // Falling back to the real manager could let a mistyped test setting act on the
    // machine's services.
    qWarning() << "Unknown service backend" << kind;
    return nullptr;
}

const QString NoBackend = QStringLiteral("no services manager was chosen");

void logFailure(const QString &failure)
{
    if (!failure.isEmpty())
        qWarning().noquote() << failure;
}

// Sleeps for the time unless the flag is set meanwhile; false when it was.
bool pause(int msecs, const std::atomic<bool> &cancelled)
{
    // The deadline is set once, so time lost between the short sleeps is not added to the whole.
    const QDeadlineTimer deadline(msecs);
    while (!cancelled) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        // Sleeps in slices of at most CANCEL_CHECK_MS, so that a flag set meanwhile is noticed
        // after about one slice; the last slice is just what is left.
        QThread::msleep(ulong(qMin<qint64>(left, BoundedProcess::CANCEL_CHECK_MS)));
    }
    return false;
}

} // namespace

// The backend is handed the address of m_cancelled, so the header must keep declaring the flag
// before m_backend: it is then built first and destroyed after it.
QtServiceController::QtServiceController(const QString &name, const QString &presenceFolder)
    : m_name(name)
    , m_presenceFolder(presenceFolder)
    , m_backend(backendFromEnvironment(&m_cancelled))
{ }

// Stands here because deleting m_backend needs the complete ServiceBackend, which the header only
// declares.
QtServiceController::~QtServiceController() = default;

bool QtServiceController::isInstalled() const
{
    if (!m_backend)
        return false;
    QString failure;
    const bool installed = m_backend->isInstalled(m_name, &failure);
    logFailure(failure);
    return installed;
}

bool QtServiceController::isRunning() const
{
    if (!m_backend)
        return false;
    QString failure;
    // Unknown is not Running, so false can also mean that the manager gave no state; the logged
    // failure tells the two apart.
    const bool running = m_backend->state(m_name, &failure) == ServiceBackend::State::Running;
    logFailure(failure);
    return running;
}

bool QtServiceController::isPresent() const
{
    return !m_presenceFolder.isEmpty() && ServicePresence::isHeld(m_presenceFolder);
}

QtServiceController::Status QtServiceController::status() const
{
    Status status;
    if (!m_backend) {
        status.runningOutside = isPresent();
        status.failure = NoBackend;
        return status;
    }
    // Each read has its own string, or the second reason would overwrite the first. Empty ones are
    // removed before joining, so that two answered reads leave failure empty and not "; ".
    QString installedFailure;
    QString stateFailure;
    status.installed = m_backend->isInstalled(m_name, &installedFailure);
    status.running = m_backend->state(m_name, &stateFailure) == ServiceBackend::State::Running;
    // The presence is looked at only when the manager does not report the service running, so
    // running and runningOutside are never both true.
    status.runningOutside = !status.running && isPresent();
    QStringList failures {installedFailure, stateFailure};
    failures.removeAll(QString());
    status.failure = failures.join(QStringLiteral("; "));
    return status;
}

QStringList QtServiceController::activeUnits(const QString &pattern) const
{
    if (!m_backend)
        return {};
    QString failure;
    const QStringList units = m_backend->activeUnits(pattern, &failure);
    logFailure(failure);
    return units;
}

// Static, so it needs neither a backend nor the cancel flag: the timeout is the one limit given to
// the run.
ServiceInstallResult QtServiceController::install(const QString &serviceFilePath,
                                                  const QString &account, const QString &password)
{
    // The password is an argument of the program, so it is never logged.
    const BoundedProcess::Result result
            = BoundedProcess::run(serviceFilePath, {QStringLiteral("-i"), account, password},
                                  ServiceTimings::current().installTimeoutMs);
    if (result.succeeded())
        return {result.end, result.exitCode};
    const QString how = result.exited() ? QStringLiteral("exit code %1").arg(result.exitCode)
                                        : result.failure;
    // The words are chosen first and masked afterwards, so that the password is replaced whichever
    // output they come from.
    QString said = QString::fromLocal8Bit(result.errorOutput).trimmed();
    if (said.isEmpty())
        said = QString::fromLocal8Bit(result.output).trimmed();
    // A program may repeat what it was given.
    if (!password.isEmpty())
        said.replace(password, QStringLiteral("***"));
    // Reads "exit code 5: " and the program's words, or just "exit code 5" when it said nothing.
    qWarning().noquote() << "Installing the service with" << serviceFilePath
                         << "failed:" << (said.isEmpty() ? how : how + QStringLiteral(": ") + said);
    return {result.end, result.exitCode};
}

bool QtServiceController::uninstall()
{
    return m_backend && m_backend->uninstall(m_name);
}

bool QtServiceController::start()
{
    return m_backend && m_backend->start(m_name);
}

bool QtServiceController::stop()
{
    if (!m_backend || !m_backend->requestStop(m_name)) {
        qWarning().noquote() << "The service" << m_name << "was not asked to stop";
        return false;
    }
    // Read once, so that the waits and the time in the last message agree. With the default of 200
    // ms, 10 polls make 2000 ms, to which the time of the state reads comes on top.
    const int intervalMs = ServiceTimings::current().stopPollIntervalMs;
    for (int poll = 0; poll < STOP_POLLS; ++poll) {
        // The pause comes before the read, so the first look is one interval after the request.
        if (!pause(intervalMs, m_cancelled)) {
            qWarning().noquote() << "Waiting for the service" << m_name << "to stop was cancelled";
            return false;
        }
        QString failure;
        // Unknown does not end the wait: a read that fails is logged and the next poll asks again.
        const ServiceBackend::State state = m_backend->state(m_name, &failure);
        logFailure(failure);
        if (state == ServiceBackend::State::Stopped)
            return true;
    }
    qWarning().noquote() << "The service" << m_name << "did not stop within"
                         << STOP_POLLS * intervalMs << "ms";
    return false;
}

void QtServiceController::cancel()
{
    // Setting the flag is enough and does not wait for the call under way: pause() looks at it
    // between slices, and the systemd backend hands it to each systemctl run.
    m_cancelled = true;
}
