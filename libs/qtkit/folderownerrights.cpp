#include "qtkit/folderownerrights.h"

#include "qtkit/folderownercache.h"
#include "qtkit/useraccount.h"
#include "qtkit/userdatabase.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <pthread.h>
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
    // Whether own and now are known yet: the thread's rights are asked of the system once.
    bool known = false;
    // What the thread has outside every guard: root's rights, which see every place.
    Identity own;
    // What the thread has now: only guards change a thread's file-system identity.
    Identity now;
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

// 0, or why the thread does not have the identity now. What it has already is not taken
// again.
int take(const Identity &identity)
{
    ThreadRights &thread = threadRights;
    if (identity == thread.now)
        return 0;
    if (identity.groups != thread.now.groups
        && ::syscall(SYS_setgroups, identity.groups.size(), identity.groups.data()) != 0) {
        const int problem = errno;
        thread.now = current();
        return problem;
    }
    ::setfsgid(identity.gid);
    ::setfsuid(identity.uid);
    // Both answer the id in force before, whether they changed it or not, and set no errno.
    // Root, which could take another account's rights, may always take its own back.
    const bool taken = identity == thread.own
                       || (uid_t(::setfsuid(uid_t(-1))) == identity.uid
                           && gid_t(::setfsgid(gid_t(-1))) == identity.gid);
    thread.now = taken ? identity : current();
    return taken ? 0 : EPERM;
}

// The identity of an account as it logs in, looked up once and kept while the user and
// group database stays as it was: an account given a group or taken out of one (usermod -aG,
// gpasswd -d) has it, or has it no more, from the next guard on.
std::optional<Identity> accountIdentity(uid_t uid, QString *problem)
{
    static QMutex mutex;
    static QHash<uid_t, Identity> known;
    static quint64 knownOf = 0;
    // Asked before the lookup: a change meanwhile is seen at the next guard.
    const quint64 database = UserDatabase::generation();
    QMutexLocker lock(&mutex);
    if (database != knownOf) {
        known.clear();
        knownOf = database;
    }
    const auto found = known.constFind(uid);
    if (found != known.constEnd())
        return *found;
    const std::optional<UserAccount> account = UserAccount::lookUp(uid, problem);
    if (!account)
        return std::nullopt;
    Identity identity {account->uid(), account->gid(), account->loginGroups()};
    std::sort(identity.groups.begin(), identity.groups.end());
    known.insert(uid, identity);
    return identity;
}

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

enum class Runs { Unknown, AsRoot, AsAccount };

std::atomic<Runs> runs {Runs::Unknown};

// Whether the process runs as root, asked once: a guard then costs a process of another
// account nothing, and root no look at its ids. Only a child process gives root up (before
// it starts a program of another account), and a child asks anew. A process that may still
// become root again (one of its ids is root's) is asked every time.
bool runsAsRoot()
{
    static std::once_flag forks;
    std::call_once(forks,
                   [] { ::pthread_atfork(nullptr, nullptr, [] { runs.store(Runs::Unknown); }); });
    const Runs known = runs.load(std::memory_order_relaxed);
    if (known != Runs::Unknown)
        return known == Runs::AsRoot;
    if (::geteuid() == 0) {
        runs.store(Runs::AsRoot, std::memory_order_relaxed);
        return true;
    }
    uid_t real = 0;
    uid_t effective = 0;
    uid_t saved = 0;
    if (::getresuid(&real, &effective, &saved) == 0 && real != 0 && effective != 0 && saved != 0)
        runs.store(Runs::AsAccount, std::memory_order_relaxed);
    return false;
}

void knowThread()
{
    ThreadRights &thread = threadRights;
    if (thread.known)
        return;
    thread.own = current();
    std::sort(thread.own.groups.begin(), thread.own.groups.end());
    thread.now = thread.own;
    thread.known = true;
}

// Whose rights a guard takes at path; problem says why that cannot be told.
std::optional<uid_t> judge(const QString &path, QString *problem)
{
    if (const std::optional<std::optional<uid_t>> known = FolderOwnerCache::known(path))
        return *known;
    // The place is judged with the thread's own rights, which see everything on the way.
    ThreadRights &thread = threadRights;
    const Identity before = thread.now;
    if (const int ownProblem = take(thread.own)) {
        *problem = errorText(ownProblem);
        take(before);
        return std::nullopt;
    }
    const std::optional<uid_t> owner = FolderOwnerCache::ownerAt(path, problem);
    take(before);
    return owner;
}

} // namespace

FolderOwnerRights::FolderOwnerRights(const QString &path)
{
    if (!runsAsRoot())
        return;
    ThreadRights &thread = threadRights;
    knowThread();
    const Identity before = thread.now;
    m_entered = true;
    m_uid = before.uid;
    m_gid = before.gid;
    m_groups = before.groups;

    QString problem;
    Identity wanted = thread.own;
    const std::optional<uid_t> owner = judge(path, &problem);
    if (owner && problem.isEmpty()) {
        if (const std::optional<Identity> identity = accountIdentity(*owner, &problem))
            wanted = *identity;
    }
    if (problem.isEmpty()) {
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
    if (!runsAsRoot())
        return std::nullopt;
    knowThread();
    QString problem;
    const std::optional<uid_t> owner = judge(path, &problem);
    if (error)
        *error = problem;
    return problem.isEmpty() ? owner : std::nullopt;
}

FolderOwnerRights::~FolderOwnerRights()
{
    if (!m_entered)
        return;
    // Root may always take its own rights back.
    take({m_uid, m_gid, m_groups});
}

} // namespace qtkit
