#pragma once

#include "qtsolutions/servicebackend.h"

#include <QStringList>

// The system's systemd, through systemctl on the unit "<name>.service". A service is
// installed while its unit is enabled; uninstalling disables it.
class SystemdServiceBackend : public ServiceBackend
{
public:
    // An action may wait for the user to authorise it.
    static constexpr int SYSTEMCTL_TIMEOUT_MS = 60000;

    bool isInstalled(const QString &name) override;
    State state(const QString &name) override;
    bool uninstall(const QString &name) override;
    bool start(const QString &name) override;
    bool requestStop(const QString &name) override;

private:
    // Runs systemctl; true when it exited with 0. output, when given, gets what it printed.
    bool systemctl(const QStringList &arguments, bool logFailure, QByteArray *output = nullptr);
};
