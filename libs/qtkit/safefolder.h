#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace qtkit {

// Whether a folder is safe for an account: whether nobody but that account and root can put
// another entry in the place of one of its entries, and so lead the account elsewhere.
//
// It is when the account or root owns it and no other account may write it. A sticky folder
// that others may write is safe on the way, as /tmp is: only an entry's owner and root may
// move or remove the entry. Its group may write it when nobody else is in that group: the
// account or root is in it and no other account is, neither as a listed member nor as its
// own group (a user private group, as OpenSSH takes a home). A group that nobody is in is
// not safe: it is left to programs that run with its rights. The group's bits hold an
// access list's mask, so a folder its group may write that has an access list is not safe
// either, since the list may let other accounts write. Whatever cannot be looked up is not
// safe.
class SafeFolder
{
public:
    // Every account in a group, as UserGroup::members answers.
    using GroupMembers
            = std::function<std::optional<std::vector<uid_t>>(gid_t gid, QString *error)>;

    explicit SafeFolder(uid_t account);
    // With another source of the groups' members than the user database.
    SafeFolder(uid_t account, GroupMembers members);

    // Whether the folder whose status is given is safe; if not, why says so, naming it as
    // place ("the home folder /home/anna"). at and name lead to it as for fstatat (an empty
    // name: the descriptor itself, which may be an O_PATH one); its access list is looked
    // at only when its group may write it.
    bool check(int at, const QByteArray &name, const struct stat &status, const QString &place,
               QString *why = nullptr) const;

private:
    uid_t m_account;
    GroupMembers m_members;
};

} // namespace qtkit
