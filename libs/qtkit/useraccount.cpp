/*
 * Looks up accounts and their groups through the reentrant C library calls and copies the results
 * into values of their own. lookUp() does the work, and loginOf() and describe() build on it,
 * falling back to the bare number when it gives nothing. loginGroups() asks the group database
 * again on each call, with the login and group id kept from the lookup.
 */
#include "qtkit/useraccount.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace qtkit {

namespace {
constexpr size_t FirstBufferBytes = 16384;
// No entry is near this long: a lookup that still asks for more is broken.
constexpr size_t MaxBufferBytes = 1 << 20;
constexpr int FirstGroupCount = 32;
} // namespace

std::optional<UserAccount> UserAccount::lookUp(uid_t uid, QString *error)
{
    // The system's figure is only a hint, and -1 when it has none.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : FirstBufferBytes);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    int result = 0;
    // ERANGE means that the entry did not fit. Starting from 16384 bytes, six doublings reach the
    // limit of 1048576; if that is still too small, the loop ends and ERANGE is reported as the
    // error.
    while ((result = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < MaxBufferBytes)
        buffer.resize(buffer.size() * 2);
    // An unknown id is no error to getpwuid_r: it returns 0 and leaves found null, so the result
    // tells the two messages apart.
    if (!found) {
        if (error) {
            *error = result == 0
                             ? QStringLiteral("user id %1 has no account").arg(uid)
                             : QStringLiteral("the account of user id %1 cannot be looked up: %2")
                                       .arg(uid)
                                       .arg(QString::fromLocal8Bit(std::strerror(result)));
        }
        return std::nullopt;
    }
    UserAccount account;
    account.m_uid = uid;
    account.m_gid = found->pw_gid;
    // The strings of the entry lie in buffer, which ends with this function, so they are copied
    // here.
    account.m_login = QFile::decodeName(found->pw_name);
    account.m_home = QFile::decodeName(found->pw_dir);
    account.m_shell = QFile::decodeName(found->pw_shell);
    return account;
}

std::vector<gid_t> UserAccount::loginGroups() const
{
    const QByteArray login = QFile::encodeName(m_login);
    std::vector<gid_t> groups(FirstGroupCount);
    int count = int(groups.size());
    // A failed call leaves the needed number in count. With 40 groups the first call fails at 32,
    // the array grows to max(40, 64) = 64, and the last resize cuts it to 40. Doubling makes sure
    // it grows in any case.
    while (::getgrouplist(login.constData(), m_gid, groups.data(), &count) < 0) {
        groups.resize(std::max(size_t(count), groups.size() * 2));
        count = int(groups.size());
    }
    groups.resize(size_t(count));
    return groups;
}

QString UserAccount::loginOf(uid_t uid)
{
    const std::optional<UserAccount> account = lookUp(uid);
    return account ? account->login() : QString::number(uid);
}

QString UserAccount::describe(uid_t uid)
{
    if (const std::optional<UserAccount> account = lookUp(uid))
        return QStringLiteral("%1 (uid %2)").arg(account->login()).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

} // namespace qtkit
