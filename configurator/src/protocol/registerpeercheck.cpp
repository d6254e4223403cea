#include "protocol/registerpeercheck.h"

#include "qtkit/fileconfighelper.h"
#include "qtkit/pathwalk.h"
#include "qtkit/socketowner.h"
#include "qtkit/useraccount.h"

#include <QDebug>

#include <unistd.h>

namespace {

// The account that controls the profile folder: the service it runs works there.
std::optional<uid_t> profileOwner()
{
    const std::optional<struct stat> owner = qtkit::PathWalk::firstForeign(
            qtkit::FileConfigHelper::allUsersProfile() + QStringLiteral("/TELVO"), nullptr);
    return owner ? std::optional<uid_t>(owner->st_uid) : std::nullopt;
}

} // namespace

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
    const uid_t owner = *peer.owner;
    if (owner == 0 || owner == ::geteuid() || profileOwner() == owner)
        return LinkFailure();
    qWarning().noquote() << "REGISTER LINK REFUSED TO" << place << ": the program there runs as"
                         << qtkit::UserAccount::describe(owner);
    return LinkFailure(LinkFailure::ForeignAccount, place, qtkit::UserAccount::loginOf(owner));
}
