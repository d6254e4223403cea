#pragma once

#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

// What an account is told that starts the configurator on a profile folder of another
// account: the settings, the log and the translations there are that account's alone, and
// so is the bus account the accounts script made for it.
class ProfileOwnerNotice
{
    Q_DECLARE_TR_FUNCTIONS(ProfileOwnerNotice)
public:
    // For the account (user id) the configurator runs as. Empty when the folder is
    // missing, or belongs to that account, or the account is root, which works there with
    // the owner's rights.
    static QString text(const QString &folder, uid_t account);
};
