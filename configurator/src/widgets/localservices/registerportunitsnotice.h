#pragma once

#include <QCoreApplication>
#include <QString>

// What the computer's administrator runs once the register's port is set, so that the
// system holds the port for kovar (see qtkit::RegisterSocketUnits), in the driver tab's
// words. kovar serves only what the system's socket units hold: until one holds the port
// set, it serves the port they hold. Nothing is to be done while a unit holds the port, nor
// where the system holds no register port at all (no socket units, no systemd).
class RegisterPortUnitsNotice
{
    Q_DECLARE_TR_FUNCTIONS(RegisterPortUnitsNotice)
public:
    // Empty when nothing is to be done.
    static QString text(quint16 port);
};
