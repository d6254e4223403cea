#pragma once

#include "qtkit/socketowner.h"

#include <QString>

namespace core {

// Whose share of the client places a register client's connection takes: the account that
// owns the connecting socket when the kernel names it. Any account of the computer may
// connect, so a count by address (all of them loopback, or one of many loopback addresses
// an account may pick) would let one account's idle connections keep out the point-of-sale
// programs of another. The clients of this computer whose account stays unknown share one
// key, and so do all clients of other computers, whatever addresses they come from.
class PeerAccount
{
public:
    static const QString UnknownLocal;
    static const QString Remote;

    // The key of the peer of a connected TCP socket: "uid N", UnknownLocal or Remote.
    static QString of(int socketDescriptor);
    static QString of(const qtkit::SocketOwner::Peer &peer);
};

} // namespace core
