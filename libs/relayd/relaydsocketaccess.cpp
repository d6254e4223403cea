/*
 * Explains a refused connection by comparing the group of the socket, the groups this process runs
 * with and the groups its account gets at login. Only when the account has the group and the
 * process lacks it does the result become NotInGroup; every other path keeps the default failure
 * and differs in its description.
 */
#include "relayd/relaydsocketaccess.h"

#include "qtkit/useraccount.h"
#include "qtkit/usergroup.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bus {

namespace {

bool processHasGroup(gid_t gid)
{
    // Tested on its own, because getgroups need not list the effective group.
    if (::getegid() == gid)
        return true;
    // With a size of 0, getgroups only returns the number of groups, which sizes the buffer below.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    // The second call's result bounds the search, and got > 0 is tested first because an error
    // gives -1, which would put the end before the beginning.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The group that decides whether the process may reach the socket: the socket's own, or,
// when the process cannot even see it, its folder's.
std::optional<gid_t> deciding(const QString &path)
{
    // stat needs search rights on the folders of the path, not rights on the socket, so it fails
    // when the folder is closed to the process; the second call then fills status from the folder.
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0
        || ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &status) == 0)
        return status.st_gid;
    return std::nullopt;
}

} // namespace

RelaydSocketAccess RelaydSocketAccess::ofRefused(const QString &path)
{
    RelaydSocketAccess access;
    const std::optional<gid_t> group = deciding(path);
    if (!group) {
        access.m_description = QStringLiteral("Permission denied");
        return access;
    }
    const QString groupText = qtkit::UserGroup::describe(*group);
    // Comes before the account lookup: a process that has the group was refused for another
    // reason, which a new login would not change.
    if (processHasGroup(*group)) {
        access.m_description
                = QStringLiteral("Permission denied, though this process has the socket's group %1")
                          .arg(groupText);
        return access;
    }
    const uid_t uid = ::geteuid();
    const std::optional<qtkit::UserAccount> account = qtkit::UserAccount::lookUp(uid);
    // Stays empty when the account cannot be looked up, which leads to the "not a member"
    // description.
    std::vector<gid_t> memberOf;
    if (account)
        memberOf = account->loginGroups();
    const QString who = qtkit::UserAccount::describe(uid);
    if (std::find(memberOf.begin(), memberOf.end(), *group) == memberOf.end()) {
        access.m_description
                = QStringLiteral("Permission denied: %1 is not a member of the socket's group %2")
                          .arg(who, groupText);
        return access;
    }
    access.m_failure = RelaydFailure::NotInGroup;
    access.m_description = QStringLiteral("Permission denied: %1 is a member of the socket's group "
                                          "%2, which this process does not have; a process has it "
                                          "from the account's next login")
                                   .arg(who, groupText);
    return access;
}

} // namespace bus
