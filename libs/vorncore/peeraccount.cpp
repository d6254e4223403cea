/*
 * Turns the peer that SocketOwner finds for a connected socket into a text key; a known owner
 * comes first, so account 1000 gives "uid 1000".
 */
#include "vorncore/peeraccount.h"

namespace core {

const QString PeerAccount::UnknownLocal = QStringLiteral("an unknown account of this computer");
const QString PeerAccount::Remote = QStringLiteral("another computer");

QString PeerAccount::of(int socketDescriptor)
{
    return of(qtkit::SocketOwner::peerOf(socketDescriptor));
}

QString PeerAccount::of(const qtkit::SocketOwner::Peer &peer)
{
    if (peer.owner)
        return QStringLiteral("uid %1").arg(*peer.owner);
    return peer.local ? UnknownLocal : Remote;
}

} // namespace core
