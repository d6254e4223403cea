#include "qtsolutions/systemdservicebackend.h"

#include "qtsolutions/boundedprocess.h"

#include <QDebug>

namespace {

QString unitName(const QString &name)
{
    return name + QStringLiteral(".service");
}

} // namespace

bool SystemdServiceBackend::isInstalled(const QString &name)
{
    // A unit that is not enabled answers with a non-zero code: that is no failure.
    return systemctl({QStringLiteral("is-enabled"), QStringLiteral("--quiet"), unitName(name)},
                     false);
}

ServiceBackend::State SystemdServiceBackend::state(const QString &name)
{
    QByteArray output;
    if (!systemctl({QStringLiteral("show"), QStringLiteral("--property=ActiveState"),
                    QStringLiteral("--value"), unitName(name)},
                   true, &output))
        return State::Unknown;
    const QByteArray activeState = output.trimmed();
    if (activeState.isEmpty()) {
        qWarning() << "systemctl reported no state of" << unitName(name);
        return State::Unknown;
    }
    if (activeState == "inactive" || activeState == "failed")
        return State::Stopped;
    return State::Running;
}

bool SystemdServiceBackend::uninstall(const QString &name)
{
    return systemctl({QStringLiteral("disable"), unitName(name)}, true);
}

bool SystemdServiceBackend::start(const QString &name)
{
    return systemctl({QStringLiteral("start"), unitName(name)}, true);
}

bool SystemdServiceBackend::requestStop(const QString &name)
{
    // Without --no-block systemctl waits for the stop job, which may take far longer than
    // the caller is prepared to wait; the caller watches the state instead.
    return systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), unitName(name)}, true);
}

bool SystemdServiceBackend::systemctl(const QStringList &arguments, bool logFailure,
                                      QByteArray *output)
{
    const BoundedProcess::Result result
            = BoundedProcess::run(QStringLiteral("systemctl"), arguments, SYSTEMCTL_TIMEOUT_MS);
    if (output)
        *output = result.output;
    if (result.succeeded())
        return true;
    if (logFailure || !result.exited) {
        qWarning().noquote() << "systemctl" << arguments.join(QLatin1Char(' ')) << "failed:"
                             << (result.exited ? QStringLiteral("exit code %1").arg(result.exitCode)
                                               : result.failure)
                             << QString::fromLocal8Bit(result.errorOutput).trimmed();
    }
    return false;
}
