#pragma once

#include "qtsolutions/servicebackend.h"

// A services manager that exists only in an INI file, which a test writes and reads.
// One group per service:
//
//     [svcwarden]
//     installed=true
//     running=true
//     stopPolls=3        ; state reads that still see it running after a stop; -1: never stops
//     refuse=start, stop ; actions that fail (uninstall, start, stop)
//     calls=stop, start  ; written by the backend: every action asked for, in order
class FakeServiceBackend : public ServiceBackend
{
public:
    explicit FakeServiceBackend(const QString &stateFile);

    bool isInstalled(const QString &name, QString *failure) override;
    State state(const QString &name, QString *failure) override;
    // The groups of the file that run, whatever their kind.
    QStringList activeUnits(const QString &pattern, QString *failure) override;
    bool uninstall(const QString &name) override;
    bool start(const QString &name) override;
    bool requestStop(const QString &name) override;

private:
    // Records the action; false when the file refuses it.
    bool accept(const QString &name, const QString &action);

    QString m_stateFile;
};
