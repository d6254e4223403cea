#pragma once

#include "qtsolutions/serviceinstallcode.h"

#include <QMap>
#include <QString>

namespace svcwarden {

// Installs the services manager as the systemd unit "svcwarden.service", with the socket
// units that hold the register port for kovar from the computer's start to its shutdown:
// "svcwarden-register@<port>.socket" on 127.0.0.1 and ::1, "svcwarden-register-network@
// <port>.socket" on every address (for the register's network option). systemd passes
// their sockets to svcwarden, which passes them to kovar (see qtkit::SocketActivation), and
// keeps them while svcwarden is stopped or started again. It writes the unit files, has
// systemd read them, enables the service and, where no unit holds a register port yet, the
// loopback socket at the register's default port, which it starts at once, so that the
// manager starts with the computer and the configurator's services strip finds it
// installed. An earlier install had no socket units, and its kovar listens on the port
// itself, beside which the unit cannot: a running svcwarden is stopped for the start of the
// unit and started again. It takes root and a running systemd; without them it says so and
// changes nothing.
class UnitInstaller
{
public:
    static const QString UNIT_NAME;
    // kovar's register port until the shop sets another.
    static constexpr int DEFAULT_REGISTER_PORT = 3333;

    // unitFolder is where systemd reads units from ("/etc/systemd/system"), systemdFolder
    // what is there while systemd runs the computer.
    explicit UnitInstaller(const QString &unitFolder = QStringLiteral("/etc/systemd/system"),
                           const QString &systemdFolder = QStringLiteral("/run/systemd/system"));

    // The manager runs as root: an account and a password cannot be given. The code tells
    // the configurator why it failed; the message says it, and what to do, for the log.
    ServiceInstallCode install(const QString &program, const QString &queuePath,
                               const QString &account, const QString &password,
                               QString *message) const;

    // The unit: the program with its queue and the umask 0077, stopped with SIGTERM to the
    // manager alone, which stops its programs itself.
    static QString unitText(const QString &program, const QString &queuePath,
                            const QString &allUsersProfile);
    // Every unit file by its name: the service's and the register port's socket units.
    static QMap<QString, QString> unitFiles(const QString &program, const QString &queuePath,
                                            const QString &allUsersProfile);

private:
    // Starts the socket unit of the register's default port unless a unit holds a register
    // port already.
    bool holdDefaultPort(QString *message) const;
    bool systemctl(const QStringList &arguments, QString *message) const;

    QString m_unitFolder;
    QString m_systemdFolder;
};

} // namespace svcwarden
