#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <sys/types.h>

// What an account is told that starts the configurator on a profile folder of another
// account (ProfileOwner) and is not let onto the bus: whose the folder is, and so its
// settings, its log and the register's programs; and that its own access to the bus is the
// administrator's to give, and with which commands.
class ProfileOwnerNotice
{
    Q_DECLARE_TR_FUNCTIONS(ProfileOwnerNotice)
public:
    // For the account (user id) the configurator runs as. Empty when the folder's owner is
    // not known (no folder yet), or is that account, or the account is root, which works
    // there with the owner's rights. The headline, then the rest.
    static QString text(const QString &folder, uid_t account);
    // The notice in one line; empty when text() is.
    static QString headline(const QString &folder, uid_t account);
    // The owner of the profile as the notices name it, in the dative: the computer's
    // administrator for root, whom no one takes for a person of the shop.
    static QString ownerName(uid_t owner);

private:
    static std::optional<uid_t> foreignOwner(const QString &folder, uid_t account);
};
