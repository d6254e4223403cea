#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

class QProcessEnvironment;

namespace svcwarden {

// The account whose rights a program of the queue takes: its user, its group and the
// groups it has at login. Everything is looked up before the fork, since the child may
// only make async-signal-safe calls until it runs the program.
class ProgramAccount
{
public:
    // Empty, with the reason in error, for a user id that has no account.
    static std::optional<ProgramAccount> lookUp(uid_t uid, QString *error);
    // "name (uid n)", or the bare number of a user id without an account.
    static QString describe(uid_t uid);

    uid_t uid() const { return m_uid; }

    // In the child: takes the account's rights for good. Async-signal-safe; false when any
    // step failed, and then the program must not run.
    bool enter() const noexcept;
    // HOME, USER and LOGNAME of the account in the given environment.
    QProcessEnvironment environment(const QProcessEnvironment &base) const;

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::vector<gid_t> m_groups;
    QString m_name;
    QString m_home;
};

} // namespace svcwarden
