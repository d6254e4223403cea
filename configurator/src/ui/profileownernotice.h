#pragma once

#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

// What an account is told that starts the configurator on a profile folder of another
// account (ProfileOwner), whether or not that folder is open to it: whose the folder is,
// and so its settings, its log and the register's programs; and that its own access to the
// bus is the administrator's to give, and with which commands.
class ProfileOwnerNotice
{
    Q_DECLARE_TR_FUNCTIONS(ProfileOwnerNotice)
public:
    // For the account (user id) the configurator runs as. Empty when the folder's owner is
    // not known (no folder yet), or is that account, or the account is root, which works
    // there with the owner's rights.
    static QString text(const QString &folder, uid_t account);
};
