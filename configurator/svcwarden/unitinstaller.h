#pragma once

#include "qtsolutions/serviceinstallcode.h"

#include <QString>

namespace svcwarden {

// Installs the services manager as the systemd unit "svcwarden.service": writes the unit
// file, has systemd read it and enables the unit, so that it starts with the computer and
// the configurator's services strip finds it installed. It takes root and a running
// systemd; without them it says so and changes nothing.
class UnitInstaller
{
public:
    static const QString UNIT_NAME;

    // unitFolder is where systemd reads units from ("/etc/systemd/system").
    explicit UnitInstaller(const QString &unitFolder = QStringLiteral("/etc/systemd/system"));

    // The manager runs as root: an account and a password cannot be given. The code tells
    // the configurator why it failed; the message says it, and what to do, for the log.
    ServiceInstallCode install(const QString &program, const QString &queuePath,
                               const QString &account, const QString &password,
                               QString *message) const;

    // The unit: the program with its queue and the umask 0077, stopped with SIGTERM to the
    // manager alone, which stops its programs itself.
    static QString unitText(const QString &program, const QString &queuePath,
                            const QString &allUsersProfile);

private:
    bool systemctl(const QStringList &arguments, QString *message) const;

    QString m_unitFolder;
};

} // namespace svcwarden
