#include "qtsolutions/qtservicecontroller.h"

#include "qtsolutions/boundedprocess.h"
#include "qtsolutions/fakeservicebackend.h"
#include "qtsolutions/systemdservicebackend.h"

#include <QDebug>
#include <QThread>

#include <atomic>

namespace {

std::atomic<int> g_stopPollIntervalMs {QtServiceController::STOP_POLL_INTERVAL_MS};
std::atomic<int> g_installTimeoutMs {QtServiceController::INSTALL_TIMEOUT_MS};

std::unique_ptr<ServiceBackend> backendFromEnvironment()
{
    const QString kind = qEnvironmentVariable("QTSOLUTIONS_SERVICE_BACKEND");
    if (kind.isEmpty() || kind == QLatin1String("systemd"))
        return std::make_unique<SystemdServiceBackend>();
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

} // namespace

QtServiceController::QtServiceController(const QString &name)
    : m_name(name)
    , m_backend(backendFromEnvironment())
{ }

QtServiceController::~QtServiceController() = default;

bool QtServiceController::isInstalled() const
{
    return m_backend && m_backend->isInstalled(m_name);
}

bool QtServiceController::isRunning() const
{
    return m_backend && m_backend->state(m_name) == ServiceBackend::State::Running;
}

bool QtServiceController::install(const QString &serviceFilePath, const QString &account,
                                  const QString &password)
{
    // The password is an argument of the program, so it is never logged.
    const BoundedProcess::Result result = BoundedProcess::run(
            serviceFilePath, {QStringLiteral("-i"), account, password}, g_installTimeoutMs);
    if (result.succeeded())
        return true;
    qWarning().noquote() << "Installing the service with" << serviceFilePath << "failed:"
                         << (result.exited ? QStringLiteral("exit code %1").arg(result.exitCode)
                                           : result.failure);
    return false;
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
    const int intervalMs = g_stopPollIntervalMs;
    for (int poll = 0; poll < STOP_POLLS; ++poll) {
        QThread::msleep(ulong(intervalMs));
        if (m_backend->state(m_name) == ServiceBackend::State::Stopped)
            return true;
    }
    qWarning().noquote() << "The service" << m_name << "did not stop within"
                         << STOP_POLLS * intervalMs << "ms";
    return false;
}

void QtServiceController::setStopPollIntervalForTests(int msecs)
{
    g_stopPollIntervalMs = msecs;
}

void QtServiceController::setInstallTimeoutForTests(int msecs)
{
    g_installTimeoutMs = msecs;
}
