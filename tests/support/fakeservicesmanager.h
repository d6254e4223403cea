#pragma once

#include "support/environmentoverride.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The services manager of QtServiceController's fake backend, for one service, in a state
// file of its own; while it exists, every controller made selects it.
//
//     FakeServicesManager manager(QStringLiteral("svcwarden"));
//     manager.setState(FakeServicesManager::State::installedAndRunning());
//     ... the code stops and starts it ...
//     QCOMPARE(manager.calls(), (QStringList {"stop", "start"}));
class FakeServicesManager
{
public:
    struct State
    {
        static State installedAndStopped()
        {
            State state;
            state.installed = true;
            return state;
        }
        static State installedAndRunning()
        {
            State state = installedAndStopped();
            state.running = true;
            return state;
        }
        // After a stop, the state still reads as running this many times; -1: for ever.
        State stopsAfter(int polls) const
        {
            State state = *this;
            state.stopPolls = polls;
            return state;
        }
        // "uninstall", "start" or "stop" fails.
        State refusing(const QString &action) const
        {
            State state = *this;
            state.refuse << action;
            return state;
        }

        bool installed = false;
        bool running = false;
        // State reads that still see it running after a stop; -1: it never stops.
        int stopPolls = 0;
        // Actions that fail: "uninstall", "start", "stop".
        QStringList refuse;
    };

    explicit FakeServicesManager(const QString &service);

    // Replaces the whole state and forgets the calls.
    void setState(const State &state);
    void setRunning(bool running);
    // The other units of the manager that are active, whatever their kind; every other one
    // is not.
    void setActiveUnits(const QStringList &units);
    // The actions asked for since the state was set, in order.
    QStringList calls() const;

private:
    QString stateFile() const;

    QTemporaryDir m_dir;
    QString m_service;
    // Puts back the backend chosen before.
    EnvironmentOverride m_environment;
};
