/*
 * Turns each request into one run of systemctl, bounded by a timeout and the caller's cancel flag,
 * and takes the answer from its exit code or output. The reads hand a reason back through failure
 * and log nothing, while the actions go through act(), which logs a failed run. Nothing is
 * remembered between calls, so each answer comes from a run of its own.
 */
#include "qtsolutions/systemdservicebackend.h"

#include <QDebug>

namespace {

// "svcwarden" becomes "svcwarden.service", while "backup.timer" stays as it is. A service with a
// dot in its own name must therefore be given with its suffix.
QString unitName(const QString &name)
{
    return name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".service");
}

QString describe(const QStringList &arguments, const BoundedProcess::Result &result)
{
    // For example "systemctl start svcwarden.service failed: exit code 1", then what systemctl
    // wrote to its error output; a run that did not exit shows its failure text in place of the
    // code.
    QString text
            = QStringLiteral("systemctl %1 failed: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           result.exited() ? QStringLiteral("exit code %1").arg(result.exitCode)
                                           : result.failure);
    const QString errorOutput = QString::fromLocal8Bit(result.errorOutput).trimmed();
    if (!errorOutput.isEmpty())
        text += QLatin1Char(' ') + errorOutput;
    return text;
}

void setFailure(QString *failure, const QString &text)
{
    if (failure)
        *failure = text;
}

} // namespace

SystemdServiceBackend::SystemdServiceBackend(const std::atomic<bool> *cancelled)
    : m_cancelled(cancelled)
{ }

bool SystemdServiceBackend::isInstalled(const QString &name, QString *failure)
{
    // Only the exit code is used, so --quiet keeps the state from being printed.
    const QStringList arguments {QStringLiteral("is-enabled"), QStringLiteral("--quiet"),
                                 unitName(name)};
    const BoundedProcess::Result result = systemctl(arguments);
    // A unit that is not enabled answers with a non-zero code: that is no failure.
    if (!result.exited())
        setFailure(failure, describe(arguments, result));
    return result.succeeded();
}

ServiceBackend::State SystemdServiceBackend::state(const QString &name, QString *failure)
{
    const QStringList arguments {QStringLiteral("show"), QStringLiteral("--property=ActiveState"),
                                 QStringLiteral("--value"), unitName(name)};
    const BoundedProcess::Result result = systemctl(arguments);
    // Unlike is-enabled, show exits with 0 for a stopped unit too, so here a non-zero code is a
    // failure.
    if (!result.succeeded()) {
        setFailure(failure, describe(arguments, result));
        return State::Unknown;
    }
    const QByteArray activeState = result.output.trimmed();
    // Without this check an empty answer would fall through to Running below.
    if (activeState.isEmpty()) {
        setFailure(failure,
                   QStringLiteral("systemctl reported no state of %1").arg(unitName(name)));
        return State::Unknown;
    }
    // States such as "activating" and "deactivating" count as Running, so a caller that waits for
    // a stop goes on until systemd has finished it.
    if (activeState == "inactive" || activeState == "failed")
        return State::Stopped;
    return State::Running;
}

QStringList SystemdServiceBackend::activeUnits(const QString &pattern, QString *failure)
{
    // --plain and --no-legend leave out the marks, the header and the closing summary, which would
    // otherwise be read as unit names. The pattern does not go through unitName(), so it can match
    // units of other kinds than services.
    const QStringList arguments {QStringLiteral("list-units"), QStringLiteral("--state=active"),
                                 QStringLiteral("--plain"),    QStringLiteral("--no-legend"),
                                 QStringLiteral("--no-pager"), pattern};
    const BoundedProcess::Result result = systemctl(arguments);
    if (!result.succeeded()) {
        setFailure(failure, describe(arguments, result));
        return {};
    }
    // One unit a line, its name first.
    QStringList units;
    for (const QByteArray &line : result.output.split('\n')) {
        // "foo.service loaded active running Foo" gives "foo.service". The empty piece after the
        // last line break still splits into one empty field, so first() has something to return
        // and the check below drops it.
        const QByteArray unit = line.trimmed().split(' ').first();
        if (!unit.isEmpty())
            units << QString::fromLocal8Bit(unit);
    }
    return units;
}

// Undoes the enabling, which is what isInstalled() asks about; without --now a running service is
// left running.
bool SystemdServiceBackend::uninstall(const QString &name)
{
    return act({QStringLiteral("disable"), unitName(name)});
}

// Here systemctl waits for the start job, so the call can block until that ends, the timeout
// passes or the flag is set.
bool SystemdServiceBackend::start(const QString &name)
{
    return act({QStringLiteral("start"), unitName(name)});
}

bool SystemdServiceBackend::requestStop(const QString &name)
{
    // Without --no-block systemctl waits for the stop job, which may take far longer than
    // the caller is prepared to wait; the caller watches the state instead.
    return act({QStringLiteral("stop"), QStringLiteral("--no-block"), unitName(name)});
}

BoundedProcess::Result SystemdServiceBackend::systemctl(const QStringList &arguments) const
{
    return BoundedProcess::run(QStringLiteral("systemctl"), arguments, SYSTEMCTL_TIMEOUT_MS,
                               m_cancelled);
}

bool SystemdServiceBackend::act(const QStringList &arguments) const
{
    const BoundedProcess::Result result = systemctl(arguments);
    if (!result.succeeded())
        qWarning().noquote() << describe(arguments, result);
    return result.succeeded();
}
