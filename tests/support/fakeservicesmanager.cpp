/*
 * Keeps the fake manager's state in an INI file inside a temporary directory, and on construction
 * points the backend's environment variables at it. The setters write into the service's own group
 * or, for other units, into one group each; calls() reads from the service's group. Each method
 * opens its own QSettings, whose destructor writes the changes out.
 */
#include "support/fakeservicesmanager.h"

#include <QFile>
#include <QSettings>

namespace {
const char *const BackendVariable = "QTSOLUTIONS_SERVICE_BACKEND";
const char *const StateVariable = "QTSOLUTIONS_SERVICE_STATE";
} // namespace

FakeServicesManager::FakeServicesManager(const QString &service)
    : m_service(service)
{
    // m_environment is declared last and so destroyed first: the variables are restored before
    // m_dir deletes the file.
    m_environment.set(BackendVariable, "fake");
    m_environment.set(StateVariable, QFile::encodeName(stateFile()));
}

void FakeServicesManager::setState(const State &state)
{
    QSettings settings(stateFile(), QSettings::IniFormat);
    settings.remove(m_service);
    settings.beginGroup(m_service);
    settings.setValue(QStringLiteral("installed"), state.installed);
    settings.setValue(QStringLiteral("running"), state.running);
    settings.setValue(QStringLiteral("stopPolls"), state.stopPolls);
    settings.setValue(QStringLiteral("refuse"), state.refuse);
}

void FakeServicesManager::setRunning(bool running)
{
    QSettings settings(stateFile(), QSettings::IniFormat);
    settings.beginGroup(m_service);
    settings.setValue(QStringLiteral("running"), running);
}

void FakeServicesManager::setActiveUnits(const QStringList &units)
{
    QSettings settings(stateFile(), QSettings::IniFormat);
    // Dropping the other groups first keeps units of an earlier call from staying active.
    for (const QString &group : settings.childGroups()) {
        if (group != m_service)
            settings.remove(group);
    }
    for (const QString &unit : units)
        settings.setValue(unit + QStringLiteral("/running"), true);
}

QStringList FakeServicesManager::calls() const
{
    QSettings settings(stateFile(), QSettings::IniFormat);
    settings.beginGroup(m_service);
    return settings.value(QStringLiteral("calls")).toStringList();
}

QString FakeServicesManager::stateFile() const
{
    return m_dir.filePath(QStringLiteral("services.ini"));
}
