/*
 * Judges a folder from the stat result its caller already holds, and looks further only when the
 * group write bit leaves the answer open. The tests in check go from cheap to costly: owner, mode
 * bits, access list, then the group's members through m_members. The first one that fails ends the
 * check and puts its reason in why. at and name must lead to the folder that status describes,
 * since the access list is read through them and everything else from status.
 */
#include "qtkit/safefolder.h"

#include "qtkit/useraccount.h"
#include "qtkit/usergroup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace qtkit {

namespace {

QString modeText(mode_t mode)
{
    // Four octal digits without the file type bits, padded with zeros: a sticky folder open to all
    // gives 1777, a group-writable one 0775.
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

// The result is always false, so that a refusal can store its reason and return in one statement;
// why may be null.
bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// 0, with whether the folder has an access list beyond its mode bits in present; else why
// it cannot be told. Through /proc, since the xattr calls refuse an O_PATH descriptor.
int accessList(int at, const QByteArray &name, bool *present)
{
    const QByteArray folder = "/proc/self/fd/" + QByteArray::number(at);
    const char *const key = "system.posix_acl_access";
    // A null buffer of size 0 asks only for the list's length. The descriptor's entry in /proc is
    // a link that has to be followed to reach the folder, while a link at name must not be, hence
    // two different calls.
    const ssize_t size = name.isEmpty() ? ::getxattr(folder.constData(), key, nullptr, 0)
                                        : ::lgetxattr(QByteArray(folder + '/' + name).constData(),
                                                      key, nullptr, 0);
    *present = size >= 0;
    // A file system without access lists answers that it has none.
    if (size >= 0 || errno == ENODATA || errno == ENOTSUP)
        return 0;
    return errno;
}

} // namespace

SafeFolder::SafeFolder(uid_t account)
    : SafeFolder(account, [](gid_t gid, QString *error) { return UserGroup::members(gid, error); })
{ }

SafeFolder::SafeFolder(uid_t account, GroupMembers members)
    : m_account(account)
    , m_members(std::move(members))
{ }

bool SafeFolder::check(int at, const QByteArray &name, const struct stat &status,
                       const QString &place, QString *why) const
{
    const uid_t owner = status.st_uid;
    if (owner != m_account && owner != 0) {
        return fail(why, m_account == 0
                                 ? QStringLiteral("%1 belongs to %2, not to root")
                                           .arg(place, UserAccount::describe(owner))
                                 : QStringLiteral("%1 belongs to %2, who is neither %3 nor root")
                                           .arg(place, UserAccount::describe(owner),
                                                UserAccount::describe(m_account)));
    }
    const mode_t mode = status.st_mode;
    // Mode 0755 passes here, and so does 1777 on a directory; 0775 goes on to the group tests.
    if (!(mode & (S_IWGRP | S_IWOTH)) || (S_ISDIR(mode) && (mode & S_ISVTX)))
        return true;
    const QString othersMayWrite
            = QStringLiteral("other accounts may write %1 (mode %2)").arg(place, modeText(mode));
    if (mode & S_IWOTH)
        return fail(why, othersMayWrite);

    bool listed = false;
    if (const int problem = accessList(at, name, &listed)) {
        return fail(why, QStringLiteral("%1 may be written by its group (mode %2), and whether "
                                        "an access list lets others write it cannot be told: %3")
                                 .arg(place, modeText(mode),
                                      QString::fromLocal8Bit(std::strerror(problem))));
    }
    if (listed) {
        return fail(why, othersMayWrite
                                 + QStringLiteral(": it has an access list, which may let "
                                                  "them"));
    }
    const QString group = UserGroup::describe(status.st_gid);
    QString error;
    const std::optional<std::vector<uid_t>> members = m_members(status.st_gid, &error);
    // No value means the lookup failed, an empty vector that the group has no members; both
    // refuse, each with its own reason.
    if (!members) {
        return fail(why, QStringLiteral("%1 may be written by its group %2 (mode %3), whose "
                                        "members cannot be looked up: %4")
                                 .arg(place, group, modeText(mode), error));
    }
    if (members->empty()) {
        return fail(why, othersMayWrite
                                 + QStringLiteral(": nobody is in its group %1, which is left to "
                                                  "the programs that run with its rights")
                                           .arg(group));
    }
    // Root is passed over because mode bits do not hold it back anyway. For account 1000, members
    // 0 and 1000 pass, while 1000 and 1001 fail with 1001 named.
    const auto other = std::find_if(members->cbegin(), members->cend(), [this](uid_t member) {
        return member != m_account && member != 0;
    });
    if (other != members->cend()) {
        return fail(why, othersMayWrite
                                 + QStringLiteral(": its group %1 holds %2")
                                           .arg(group, UserAccount::describe(*other)));
    }
    return true;
}

} // namespace qtkit
