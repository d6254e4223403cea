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
    // What a program of the account finds in its environment, given the warden's: the
    // warden's own with the account's HOME, USER and LOGNAME when the account is the
    // warden's; else the account's HOME, USER, LOGNAME and SHELL, a plain PATH and, of the
    // warden's, only the installation's own settings, so that nothing else of the warden's
    // account reaches another's program.
    QProcessEnvironment environment(const QProcessEnvironment &warden) const;

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::vector<gid_t> m_groups;
    QString m_name;
    QString m_home;
    QString m_shell;
};

} // namespace svcwarden
