/*
 * Imitates a service manager with an INI file that holds one group per service. Each operation
 * opens the file anew and keeps nothing in memory but its path, so several objects on the same
 * file see the same services. The actions go through accept() first, which records them and may
 * refuse them. A stop is only requested: it is the later calls of state() that count it down and
 * end it.
 */
#include "qtsolutions/fakeservicebackend.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const QString INSTALLED = QStringLiteral("installed");
const QString RUNNING = QStringLiteral("running");
// How many state reads still answer Running after a stop request.
const QString STOP_POLLS = QStringLiteral("stopPolls");
// State reads left until a requested stop ends; -1: it never ends.
const QString STOPPING = QStringLiteral("stopping");
// The actions to turn down, out of "uninstall", "start" and "stop".
const QString REFUSE = QStringLiteral("refuse");
const QString CALLS = QStringLiteral("calls");

// Opens the state file inside one service's group. Changes are written out at the latest when the
// object is destroyed, which for a temporary is the end of its statement.
class ServiceGroup
{
public:
    ServiceGroup(const QString &file, const QString &name)
        : m_settings(file, QSettings::IniFormat)
    {
        m_settings.beginGroup(name);
    }

    QSettings *operator->() { return &m_settings; }

private:
    QSettings m_settings;
};

} // namespace

FakeServiceBackend::FakeServiceBackend(const QString &stateFile)
    : m_stateFile(stateFile)
{ }

bool FakeServiceBackend::isInstalled(const QString &name, QString * /*failure*/)
{
    return ServiceGroup(m_stateFile, name)->value(INSTALLED).toBool();
}

ServiceBackend::State FakeServiceBackend::state(const QString &name, QString * /*failure*/)
{
    ServiceGroup service(m_stateFile, name);
    if (!service->value(RUNNING).toBool())
        return State::Stopped;
    if (!service->contains(STOPPING))
        return State::Running;
    // With stopPolls 2 the first two reads answer Running and leave 1 and then 0; the third
    // answers Stopped. With 0 the first read already does. A negative number is left as it is, so
    // the service keeps running.
    const int left = service->value(STOPPING).toInt();
    if (left == 0) {
        service->setValue(RUNNING, false);
        service->remove(STOPPING);
        return State::Stopped;
    }
    if (left > 0)
        service->setValue(STOPPING, left - 1);
    return State::Running;
}

QStringList FakeServiceBackend::activeUnits(const QString &pattern, QString * /*failure*/)
{
    // The converted pattern is anchored, so it must match the whole name.
    const QRegularExpression matching(QRegularExpression::wildcardToRegularExpression(pattern));
    QStringList units;
    for (const QString &name : QSettings(m_stateFile, QSettings::IniFormat).childGroups()) {
        // This reads the running mark directly and does not count a stop down: a stopping service
        // stays listed until state() ends it.
        if (matching.match(name).hasMatch()
            && ServiceGroup(m_stateFile, name)->value(RUNNING).toBool())
            units << name;
    }
    return units;
}

bool FakeServiceBackend::uninstall(const QString &name)
{
    // accept() comes first, so an action on a service that is not installed is still recorded.
    if (!accept(name, QStringLiteral("uninstall")) || !isInstalled(name, nullptr))
        return false;
    ServiceGroup(m_stateFile, name)->setValue(INSTALLED, false);
    return true;
}

bool FakeServiceBackend::start(const QString &name)
{
    if (!accept(name, QStringLiteral("start")) || !isInstalled(name, nullptr))
        return false;
    ServiceGroup service(m_stateFile, name);
    service->setValue(RUNNING, true);
    // A start drops a stop that is still pending; otherwise later state reads would go on to end
    // the service.
    service->remove(STOPPING);
    return true;
}

bool FakeServiceBackend::requestStop(const QString &name)
{
    if (!accept(name, QStringLiteral("stop")) || !isInstalled(name, nullptr))
        return false;
    ServiceGroup service(m_stateFile, name);
    // Stopping a service that is not running succeeds and leaves no countdown behind.
    if (service->value(RUNNING).toBool())
        service->setValue(STOPPING, service->value(STOP_POLLS, 0).toInt());
    return true;
}

bool FakeServiceBackend::accept(const QString &name, const QString &action)
{
    ServiceGroup service(m_stateFile, name);
    // Recorded ahead of the refusal test, so the list shows refused actions too, in the order they
    // came.
    service->setValue(CALLS, service->value(CALLS).toStringList() << action);
    return !service->value(REFUSE).toStringList().contains(action);
}
