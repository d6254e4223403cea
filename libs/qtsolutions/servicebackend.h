#pragma once

#include <QString>
#include <QStringList>

// What a services manager of the system is asked about one service and told to do with it.
class ServiceBackend
{
public:
    enum class State { Stopped, Running, Unknown };

    virtual ~ServiceBackend() = default;

    // The two reads do not log: a caller that reads again and again logs what changes.
    // failure, when given, gets why the manager could not be asked; it is left alone when
    // the manager answered.
    virtual bool isInstalled(const QString &name, QString *failure) = 0;
    // Running is anything but stopped: starting and stopping count as running. Unknown
    // when the manager could not be asked.
    virtual State state(const QString &name, QString *failure) = 0;
    // The manager's units of any kind whose names match pattern (a shell pattern, as
    // systemctl takes it) and that are active now; failure as for the reads above.
    virtual QStringList activeUnits(const QString &pattern, QString *failure) = 0;
    virtual bool uninstall(const QString &name) = 0;
    virtual bool start(const QString &name) = 0;
    // Asks the service to stop and returns without waiting for it.
    virtual bool requestStop(const QString &name) = 0;
};
