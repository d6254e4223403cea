#pragma once

#include <QString>

namespace core {

// Who is behind a register client's connection, for sharing the client places fairly: the
// account that owns the connecting socket when it is one of this computer's, else the
// address it comes from. Any account of the computer may connect, so a count by address
// alone (all of them 127.0.0.1) would let one account's idle connections keep out the
// point-of-sale programs of another.
class PeerAccount
{
public:
    // The key of the peer of a connected TCP socket: "uid N" or the peer's address.
    static QString of(int socketDescriptor);
};

} // namespace core
