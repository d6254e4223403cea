#pragma once

#include "qtsolutions/boundedprocess.h"
#include "qtsolutions/servicebackend.h"

#include <QStringList>

#include <atomic>

// The system's systemd, through systemctl on the unit "<name>.service" (a name that ends in a
// unit's kind, ".socket" and the like, is the unit's own). A service is installed while its
// unit is enabled; uninstalling disables it.
class SystemdServiceBackend : public ServiceBackend
{
public:
    // An action may wait for the user to authorise it.
    static constexpr int SYSTEMCTL_TIMEOUT_MS = 60000;

    // Once the flag is set, a systemctl under way is killed and every later call fails.
    explicit SystemdServiceBackend(const std::atomic<bool> *cancelled = nullptr);

    bool isInstalled(const QString &name, QString *failure) override;
    State state(const QString &name, QString *failure) override;
    QStringList activeUnits(const QString &pattern, QString *failure) override;
    bool uninstall(const QString &name) override;
    bool start(const QString &name) override;
    bool requestStop(const QString &name) override;

private:
    BoundedProcess::Result systemctl(const QStringList &arguments) const;
    // An action is asked for once, so its failure is logged each time.
    bool act(const QStringList &arguments) const;

    const std::atomic<bool> *m_cancelled;
};
