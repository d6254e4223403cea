#include "svcwarden/programaccount.h"

#include "qtkit/useraccount.h"

#include <QFile>
#include <QProcessEnvironment>

#include <grp.h>
#include <unistd.h>

namespace svcwarden {

namespace {
constexpr int FirstGroupCount = 32;
} // namespace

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
    // What initgroups would give it, gathered here: the child cannot read the group files.
    const QByteArray login = QFile::encodeName(user->login());
    std::vector<gid_t> groups(FirstGroupCount);
    int count = int(groups.size());
    while (::getgrouplist(login.constData(), user->gid(), groups.data(), &count) < 0) {
        groups.resize(qMax(size_t(count), groups.size() * 2));
        count = int(groups.size());
    }
    groups.resize(size_t(count));
    account.m_groups = groups;
    return account;
}

QString ProgramAccount::describe(uid_t uid)
{
    return qtkit::UserAccount::describe(uid);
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
