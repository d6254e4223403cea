#include "svcwarden/programaccount.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace svcwarden {

namespace {
constexpr size_t FirstBufferBytes = 16384;
constexpr int FirstGroupCount = 32;
} // namespace

std::optional<ProgramAccount> ProgramAccount::lookUp(uid_t uid, QString *error)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : FirstBufferBytes);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    int result = 0;
    while ((result = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found) {
        *error = result == 0 ? QStringLiteral("user id %1 has no account").arg(uid)
                             : QStringLiteral("the account of user id %1 cannot be looked up: %2")
                                       .arg(uid)
                                       .arg(QString::fromLocal8Bit(std::strerror(result)));
        return std::nullopt;
    }
    ProgramAccount account;
    account.m_uid = uid;
    account.m_gid = found->pw_gid;
    account.m_name = QFile::decodeName(found->pw_name);
    account.m_home = QFile::decodeName(found->pw_dir);
    // What initgroups would give it, gathered here: the child cannot read the group files.
    std::vector<gid_t> groups(FirstGroupCount);
    int count = int(groups.size());
    while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(qMax(size_t(count), groups.size() * 2));
        count = int(groups.size());
    }
    groups.resize(size_t(count));
    account.m_groups = groups;
    return account;
}

QString ProgramAccount::describe(uid_t uid)
{
    QString error;
    if (const std::optional<ProgramAccount> account = lookUp(uid, &error))
        return QStringLiteral("%1 (uid %2)").arg(account->m_name).arg(uid);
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
