#pragma once

#include <QString>
#include <QtGlobal>

namespace qtkit {

// The system's socket units that hold the register's port for kovar on a shop's computer
// from its start to its shutdown (svcwarden installs them): "svcwarden-register@<port>.socket"
// on the loopback addresses and "svcwarden-register-network@<port>.socket" on every address.
// systemd passes their sockets to svcwarden whenever it starts, and svcwarden to kovar.
class RegisterSocketUnits
{
public:
    struct Unit
    {
        quint16 port = 0;
        // Every address, for the register's network option; else the loopback addresses.
        bool network = false;
    };

    static QString name(const Unit &unit);
    // The template's file, whose instance is the port.
    static QString templateName(bool network);
    // Matches the names of all of them, as systemctl takes a pattern.
    static QString pattern();
};

} // namespace qtkit
