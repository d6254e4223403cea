#pragma once

#include "qtkit/runtimefolder.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

// Why the last-receipt page shows no receipt, in the configurator's own words, which its
// translators reach. The runtime folder and Qt's local server give their reasons in
// English for the log; the page tells the user by their codes.
class ReceiptServerReason
{
    Q_DECLARE_TR_FUNCTIONS(ReceiptServerReason)
public:
    // Why the running account has no runtime folder to listen in.
    static QString folderText(const qtkit::RuntimeFolder::Failure &failure);
    // Why QLocalServer could not listen.
    static QString socketText(QAbstractSocket::SocketError error);
    // A note for a page that listens for another account than the one whose programs
    // announce receipts: the running account (a user id) is not the owner of the profile
    // folder (ProfileOwner), whether or not the profile is open to it. Empty when it is, or
    // when the owner is not known.
    static QString foreignProfileText(uid_t self);

private:
    static QString systemError(int error);
};
