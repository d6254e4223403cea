#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace qtkit {

// The system's socket units that hold the register's port for kovar on a shop's computer
// from its start to its shutdown (svcwarden installs them): "svcwarden-register@<port>.socket"
// on the loopback addresses and "svcwarden-register-network@<port>.socket" on every address.
// systemd passes their sockets to svcwarden whenever it starts, and svcwarden to kovar, which
// never listens on the port by itself beside them: a unit of a new port or of the other set
// of addresses then always starts. What the computer's administrator runs to have one hold
// the port, or let it go, is said in the same words wherever it is said.
class RegisterSocketUnits
{
public:
    struct Unit
    {
        quint16 port = 0;
        // Every address, for the register's network option; else the loopback addresses.
        bool network = false;

        bool operator==(const Unit &other) const
        {
            return port == other.port && network == other.network;
        }
    };

    static QString name(const Unit &unit);
    // The template's file, whose instance is the port.
    static QString templateName(bool network);
    // Matches the names of all of them, as systemctl takes a pattern.
    static QString pattern();
    // The unit of that name; nothing for any other name.
    static std::optional<Unit> parse(const QString &name);

    // Starts the unit at once and at every start of the computer, and svcwarden again, which
    // passes the unit's sockets to kovar from then on.
    static QString enableCommand(const Unit &unit);
    // The reverse: the units close their sockets and svcwarden, started again, the copies it
    // held.
    static QString disableCommand(const std::vector<Unit> &units);
};

} // namespace qtkit
