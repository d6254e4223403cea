/*
 * Walks a path name by name, holding a descriptor of the folder reached and expanding symbolic
 * links itself instead of leaving them to the kernel. walkPlaced() is the loop; it shows each
 * entry to a visitor, which lets it go on or ends it. open() and firstForeign() are such visitors
 * with different rules on owners, and they carry their results out through captured locals. A walk
 * the visitor ends returns 0, so those locals, not the return value, tell why it stopped.
 */
#include "qtkit/pathwalk.h"

#include "qtkit/filedescriptor.h"
#include "qtkit/safefolder.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qtkit {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int MaxLinks = 40;

using Step = PathWalk::Step;

// Doubled and trailing slashes leave empty names: "/a/b/" splits into "", "a", "b", "", and b must
// still count as the last.
bool onlyEmpty(const QList<QByteArray> &names)
{
    return std::all_of(names.cbegin(), names.cend(),
                       [](const QByteArray &name) { return name.isEmpty(); });
}

int readLink(int link, QByteArray *target)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    // The empty name makes readlinkat() read the link that the O_PATH descriptor itself stands
    // for, so the link read is the one whose status was checked.
    const ssize_t size = ::readlinkat(link, "", text.data(), size_t(text.size()));
    if (size < 0)
        return errno;
    // A full buffer may hold a cut-off target, which would lead somewhere else, so it counts as
    // too long.
    if (size == ssize_t(text.size()))
        return ENAMETOOLONG;
    text.truncate(int(size));
    *target = text;
    return 0;
}

FileDescriptor openTop()
{
    return FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// As PathWalk::walk, telling visit also where each name is: its path from `/` through
// folders only, which names the same entry as long as none of them changes.
using PlacedVisit = std::function<Step(int folder, const QByteArray &place, const QByteArray &name,
                                       const struct stat &status, bool last)>;

int walkPlaced(const QString &path, const PlacedVisit &visit)
{
    // The names "." and ".." are not folded out of the text but looked up like others, so ".."
    // after a link is the parent of the folder the link led to, as for the kernel.
    const QString absolute = path.startsWith(QLatin1Char('/'))
                                     ? path
                                     : QDir::currentPath() + QLatin1Char('/') + path;
    QList<QByteArray> names = QFile::encodeName(absolute).split('/');
    FileDescriptor folder = openTop();
    if (!folder.isOpen())
        return errno;
    // The folder's path from `/`, without the slash of `/` itself.
    QByteArray folderPlace;
    int links = 0;
    while (!names.isEmpty()) {
        const QByteArray name = names.takeFirst();
        if (name.isEmpty())
            continue;
        // O_PATH with O_NOFOLLOW opens a link itself, not its target, and needs no right to read
        // the entry.
        FileDescriptor entry(
                ::openat(folder.fd(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.isOpen())
            return errno;
        struct stat status = {};
        if (::fstat(entry.fd(), &status) != 0)
            return errno;
        const QByteArray place = folderPlace + '/' + name;
        if (visit(folder.fd(), place, name, status, onlyEmpty(names)) == Step::Done)
            return 0;
        if (!S_ISLNK(status.st_mode)) {
            // A plain file may land here too; if names remain, the next openat() on it fails with
            // ENOTDIR.
            folder = std::move(entry);
            folderPlace = place;
            continue;
        }
        if (++links > MaxLinks)
            return ELOOP;
        QByteArray target;
        if (const int problem = readLink(entry.fd(), &target))
            return problem;
        // An absolute target starts again from `/`. A relative one goes on from the folder holding
        // the link, as folder was not moved: for /a/l/c with l pointing to ../b, the names left
        // are "..", "b", "c", taken from /a.
        if (target.startsWith('/')) {
            folder = openTop();
            if (!folder.isOpen())
                return errno;
            folderPlace.clear();
        }
        names = target.split('/') + names;
    }
    return 0;
}

} // namespace

int PathWalk::walk(const QString &path, const Visit &visit)
{
    return walkPlaced(path, [&visit](int folder, const QByteArray &, const QByteArray &name,
                                     const struct stat &status,
                                     bool last) { return visit(folder, name, status, last); });
}

int PathWalk::open(const QString &path, int flags, uid_t *linkOwner)
{
    const uid_t self = ::geteuid();
    int opened = -1;
    // Says why the visitor opened nothing; it counts only when the walk itself reports no error.
    int problem = ENOENT;
    const int walkProblem = walk(
            path, [&](int folder, const QByteArray &name, const struct stat &status, bool last) {
                if (S_ISLNK(status.st_mode)) {
                    // The walk then expands the link, also when it is the last name; the last name
                    // of its target is the one opened.
                    if (status.st_uid == self || status.st_uid == 0)
                        return Step::On;
                    if (linkOwner)
                        *linkOwner = status.st_uid;
                    problem = EPERM;
                    return Step::Done;
                }
                if (!last)
                    return Step::On;
                // Whatever took the name since it was looked at, a link is not followed.
                opened = ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC);
                if (opened < 0)
                    problem = errno;
                return Step::Done;
            });
    if (opened >= 0)
        return opened;
    errno = walkProblem != 0 ? walkProblem : problem;
    return -1;
}

std::optional<struct stat> PathWalk::firstForeign(const QString &path, QString *error,
                                                  std::vector<Entry> *way)
{
    // Judges folders as root would need them, whoever runs the program.
    const SafeFolder rootsPlace(0);
    std::optional<struct stat> foreign;
    bool safe = true;
    std::vector<Entry> seen;
    const int problem = walkPlaced(path, [&](int folder, const QByteArray &place,
                                             const QByteArray &name, const struct stat &status,
                                             bool) {
        // Recorded before the tests, so that way also holds the entry that ended the walk.
        seen.push_back({place, status});
        // Files of other accounts do not count, only folders and links, since these decide where
        // the rest of the path leads.
        if ((S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode)) && status.st_uid != 0) {
            foreign = status;
            return Step::Done;
        }
        if (S_ISDIR(status.st_mode)) {
            safe = rootsPlace.check(
                    folder, name, status,
                    QStringLiteral("the folder %1 on the way").arg(QFile::decodeName(name)), error);
        }
        return safe ? Step::On : Step::Done;
    });
    // What is not there yet is made in the last folder reached, which was looked at.
    if (problem != 0 && problem != ENOENT) {
        if (error) {
            *error = QStringLiteral("the way cannot be walked: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(problem)));
        }
        // The answer is empty here as it is when all belongs to root; only error tells them apart,
        // and nothing here clears it, so it should be passed in empty.
        return std::nullopt;
    }
    if (way) {
        if (problem == ENOENT)
            seen.clear();
        *way = std::move(seen);
    }
    return foreign;
}

} // namespace qtkit
