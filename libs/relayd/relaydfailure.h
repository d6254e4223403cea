#pragma once

#include <QMetaType>

namespace bus {

// Why a bus client is not on the bus, as far as its connection can tell. A program tells
// its user what to do about it; the library's log says it in its own words.
enum class RelaydFailure {
    // On the bus, or not tried yet.
    None,
    // RELAYD_ADDRESS names no broker.
    BadAddress,
    // Nothing takes the connection: no broker's socket at the address, the connection is
    // refused or breaks, or the broker does not answer the login in time.
    NoBroker,
    // The broker's socket is closed to the process, though its account is a member of the
    // socket's group: the process began before the account joined the group, and has it
    // only from the account's next login.
    NotInGroup,
    // The broker's socket is closed to the account: it is not a member of the socket's
    // group, or something else keeps it out.
    NoSocketAccess,
    // The broker refused the login of a client that had no usable account file.
    NoAccount,
    // The broker refused the account's name and password.
    LoginRefused,
    // A broker answers, but it speaks no MQTT 5, which the clients need for the broker's
    // word on where a command went: it is older than Mosquitto 1.6.
    OldBroker,
};

} // namespace bus

Q_DECLARE_METATYPE(bus::RelaydFailure)
