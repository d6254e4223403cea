#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace qtkit {

// An account of the computer as the user database tells it.
class UserAccount
{
public:
    // Empty, with the reason in error when given, for a user id that has no account or
    // cannot be looked up.
    static std::optional<UserAccount> lookUp(uid_t uid, QString *error = nullptr);
    // "login (uid n)", or the bare number of a user id without an account.
    static QString describe(uid_t uid);
    // The login of a user id, or the id itself where it has no account, as ls shows the
    // owner of a file.
    static QString loginOf(uid_t uid);

    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }
    QString login() const { return m_login; }
    QString home() const { return m_home; }
    // Its login shell.
    QString shell() const { return m_shell; }
    // The groups the account has at login, as initgroups would give them, its own group
    // among them.
    std::vector<gid_t> loginGroups() const;

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_login;
    QString m_home;
    QString m_shell;
};

} // namespace qtkit
