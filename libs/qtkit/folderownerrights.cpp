#include "qtkit/folderownerrights.h"

#include "qtkit/pathwalk.h"
#include "qtkit/useraccount.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qtkit {

namespace {

struct Identity
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;

    bool operator==(const Identity &other) const
    {
        return uid == other.uid && gid == other.gid && groups == other.groups;
    }
};

struct ThreadRights
{
    int depth = 0;
    // What the thread has outside every guard: root's rights, which see every place.
    Identity own;
};

thread_local ThreadRights threadRights;

// The calling thread's file-system identity. setfsuid and setfsgid answer the id in force
// when asked to take one that nobody has.
Identity current()
{
    Identity identity;
    identity.uid = uid_t(::setfsuid(uid_t(-1)));
    identity.gid = gid_t(::setfsgid(gid_t(-1)));
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        identity.groups.resize(size_t(count));
        identity.groups.resize(size_t(std::max(0, ::getgroups(count, identity.groups.data()))));
    }
    return identity;
}

// 0, or why the thread does not have the identity now.
int take(const Identity &identity)
{
    if (::syscall(SYS_setgroups, identity.groups.size(), identity.groups.data()) != 0)
        return errno;
    ::setfsgid(identity.gid);
    ::setfsuid(identity.uid);
    // Both answer the id in force before, whether they changed it or not, and set no errno.
    const bool taken = uid_t(::setfsuid(uid_t(-1))) == identity.uid
                       && gid_t(::setfsgid(gid_t(-1))) == identity.gid;
    return taken ? 0 : EPERM;
}

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

FolderOwnerRights::FolderOwnerRights(const QString &path)
{
    if (::geteuid() != 0)
        return;
    ThreadRights &thread = threadRights;
    const Identity before = current();
    if (thread.depth == 0)
        thread.own = before;
    ++thread.depth;
    m_entered = true;
    m_uid = before.uid;
    m_gid = before.gid;
    m_groups = before.groups;

    QString problem;
    Identity wanted = thread.own;
    // The place is looked at with the thread's own rights, which see everything on the way.
    const int ownProblem = before == thread.own ? 0 : take(thread.own);
    if (ownProblem != 0) {
        problem = errorText(ownProblem);
    } else if (const std::optional<uid_t> owner = ownerAt(path, &problem)) {
        const std::optional<UserAccount> account = UserAccount::lookUp(*owner, &problem);
        if (account) {
            wanted = {account->uid(), account->gid(), account->loginGroups()};
            std::sort(wanted.groups.begin(), wanted.groups.end());
        }
    }
    if (problem.isEmpty() && !(wanted == current())) {
        if (const int wantedProblem = take(wanted))
            problem = errorText(wantedProblem);
    }
    if (problem.isEmpty())
        return;
    m_error = QStringLiteral("the rights of the owner of %1 cannot be taken: %2")
                      .arg(path, problem);
    // Whatever was taken halfway goes back before anything else is done in the thread.
    take(before);
}

std::optional<uid_t> FolderOwnerRights::ownerAt(const QString &path, QString *error)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const std::optional<struct stat> owner = PathWalk::firstForeign(path, error);
    return owner ? std::optional<uid_t>(owner->st_uid) : std::nullopt;
}

FolderOwnerRights::~FolderOwnerRights()
{
    if (!m_entered)
        return;
    // Root may always take its own rights back.
    take({m_uid, m_gid, m_groups});
    --threadRights.depth;
}

} // namespace qtkit
