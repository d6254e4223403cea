/*
 * Decides from the account behind a local socket whether the link may be used, and returns an
 * empty LinkFailure when it may. The tests go from the widest case to the narrowest, each relying
 * on the one before.
 */
#include "protocol/registerpeercheck.h"

#include "settings/profileowner.h"

#include "qtkit/socketowner.h"
#include "qtkit/useraccount.h"

#include <QDebug>

#include <unistd.h>

LinkFailure RegisterPeerCheck::check(int socketDescriptor, const QString &place)
{
    const qtkit::SocketOwner::Peer peer = qtkit::SocketOwner::peerOf(socketDescriptor);
    if (!peer.local)
        return LinkFailure();
    if (!peer.owner) {
        qWarning() << "REGISTER LINK REFUSED TO" << place
                   << ": the account of the program there is not known";
        return LinkFailure(LinkFailure::UnknownAccount, place);
    }
    // The owner is known from here on. With this program running as uid 1000, a register of uid
    // 1001 is refused as ForeignAccount unless 1001 owns the profile.
    const uid_t owner = *peer.owner;
    if (owner == 0 || owner == ::geteuid() || ProfileOwner::find() == owner)
        return LinkFailure();
    qWarning().noquote() << "REGISTER LINK REFUSED TO" << place << ": the program there runs as"
                         << qtkit::UserAccount::describe(owner);
    return LinkFailure(LinkFailure::ForeignAccount, place, qtkit::UserAccount::loginOf(owner));
}
