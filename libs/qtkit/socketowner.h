#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace qtkit {

// Which account of this computer holds a TCP socket, as the kernel's socket diagnostics
// tell it. Any account may connect to a port of the computer, and any may listen on a free
// one: who is at the other end of a connection is known only this way.
class SocketOwner
{
public:
    // The other end of a connection.
    struct Peer
    {
        // The other end is on this computer: the kernel holds its socket, or it comes from
        // a loopback address or one of the computer's own. An end whose address cannot be
        // read counts as this computer's, since nothing says it is not.
        bool local = true;
        // The account that holds its socket; nothing when the kernel cannot name one.
        std::optional<uid_t> owner;
    };

    // The other end of the connected TCP socket descriptor. While no program has taken that
    // end from its listening socket yet, its owner is the holder of that listening socket,
    // the one that will take it.
    static Peer peerOf(int descriptor);

    // The account that holds the socket listening on this computer for TCP connections to
    // address (IPv4 or IPv6 text) and port: the one a connection there would reach. An
    // unspecified address (0.0.0.0, ::) stands for the loopback address of its family.
    static std::optional<uid_t> listenerOf(const QString &address, quint16 port);
};

} // namespace qtkit
