#include "svcwarden/programaccount.h"

#include "qtkit/useraccount.h"

#include <QProcessEnvironment>

#include <grp.h>
#include <unistd.h>

namespace svcwarden {

std::optional<ProgramAccount> ProgramAccount::lookUp(uid_t uid, QString *error)
{
    const std::optional<qtkit::UserAccount> user = qtkit::UserAccount::lookUp(uid, error);
    if (!user)
        return std::nullopt;
    ProgramAccount account;
    account.m_uid = uid;
    account.m_gid = user->gid();
    account.m_name = user->login();
    account.m_home = user->home();
    // Gathered here: the child cannot read the group files.
    account.m_groups = user->loginGroups();
    return account;
}

QString ProgramAccount::describe(uid_t uid)
{
    if (const std::optional<qtkit::UserAccount> user = qtkit::UserAccount::lookUp(uid))
        return QStringLiteral("%1 (uid %2)").arg(user->login()).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

bool ProgramAccount::enter() const noexcept
{
    // A warden that is not root runs its own queue, and root's queue runs as root: there is
    // nothing to take.
    if (::getuid() == m_uid && ::geteuid() == m_uid)
        return true;
    // The groups first: once the user is switched, they can no longer be set.
    return ::setgroups(m_groups.size(), m_groups.data()) == 0 && ::setgid(m_gid) == 0
           && ::setuid(m_uid) == 0;
}

QProcessEnvironment ProgramAccount::environment(const QProcessEnvironment &base) const
{
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("USER"), m_name);
    environment.insert(QStringLiteral("LOGNAME"), m_name);
    return environment;
}

} // namespace svcwarden
