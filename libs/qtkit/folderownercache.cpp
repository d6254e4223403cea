#include "qtkit/folderownercache.h"

#include "qtkit/pathwalk.h"
#include "qtkit/userdatabase.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace qtkit {

namespace {

// A program keeps its files in a handful of folders; past this many, the judgements start
// over rather than grow without end.
constexpr int MostFolders = 64;

struct Judgement
{
    // What it rests on: every entry the walk looked at from `/`, as it was then.
    std::vector<PathWalk::Entry> way;
    // A folder of root's on the way that its group may write is root's place only while
    // nobody else is in that group (SafeFolder): then the judgement holds only while the
    // group database is what it was.
    bool groupsMatter = false;
    quint64 database = 0;
    std::optional<uid_t> owner;

    bool holds() const
    {
        for (const PathWalk::Entry &entry : way) {
            struct stat now = {};
            if (::lstat(entry.place.constData(), &now) != 0 || !same(now, entry.status))
                return false;
        }
        return !groupsMatter || database == UserDatabase::generation();
    }

    static bool same(const struct stat &now, const struct stat &then)
    {
        return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_uid == then.st_uid
               && now.st_gid == then.st_gid && now.st_mode == then.st_mode;
    }
};

QMutex mutex;
QHash<QString, std::shared_ptr<const Judgement>> judgements;

QString absoluteOf(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

std::shared_ptr<const Judgement> lookUp(const QString &folder)
{
    QMutexLocker lock(&mutex);
    return judgements.value(folder);
}

// The judgement of folder, where there is one and it still holds.
std::optional<std::optional<uid_t>> holding(const std::shared_ptr<const Judgement> &judgement)
{
    if (!judgement || !judgement->holds())
        return std::nullopt;
    return judgement->owner;
}

// The folder whose judgement stands for path's: path itself when it is a folder, else the
// folder it is in. Nothing when path is a link, which the walk follows.
std::optional<QString> judgedFolder(const QString &absolute)
{
    struct stat now = {};
    if (::lstat(QFile::encodeName(absolute).constData(), &now) == 0) {
        if (S_ISDIR(now.st_mode))
            return absolute;
        if (S_ISLNK(now.st_mode))
            return std::nullopt;
    }
    // A file, or nothing yet.
    const int slash = absolute.lastIndexOf(QLatin1Char('/'));
    return slash == 0 ? QStringLiteral("/") : absolute.left(slash);
}

// The judgement of path as far as it is known without a walk. A folder judged before is
// told by its judgement alone, which looks at it too.
std::optional<std::optional<uid_t>> knownAt(const QString &absolute)
{
    if (const std::shared_ptr<const Judgement> judgement = lookUp(absolute))
        return holding(judgement);
    const std::optional<QString> folder = judgedFolder(absolute);
    if (!folder || *folder == absolute)
        return std::nullopt;
    return holding(lookUp(*folder));
}

std::optional<uid_t> ownerOf(const std::optional<struct stat> &foreign)
{
    return foreign ? std::optional<uid_t>(foreign->st_uid) : std::nullopt;
}

} // namespace

std::optional<std::optional<uid_t>> FolderOwnerCache::known(const QString &path)
{
    return knownAt(absoluteOf(path));
}

std::optional<uid_t> FolderOwnerCache::ownerAt(const QString &path, QString *error)
{
    const QString absolute = absoluteOf(path);
    if (const std::optional<std::optional<uid_t>> owner = knownAt(absolute))
        return *owner;
    const std::optional<QString> folder = judgedFolder(absolute);
    if (!folder)
        return ownerOf(PathWalk::firstForeign(absolute, error));
    // Asked before the walk: a change meanwhile is seen at the next look.
    const quint64 database = UserDatabase::generation();
    QString problem;
    auto judgement = std::make_shared<Judgement>();
    const std::optional<struct stat> foreign
            = PathWalk::firstForeign(*folder, &problem, &judgement->way);
    if (!problem.isEmpty()) {
        // Nobody's place, which is no judgement to keep: it is walked again next time.
        if (error)
            *error = problem;
        return std::nullopt;
    }
    // A folder that is not there yet is judged again once it is.
    const std::vector<PathWalk::Entry> &way = judgement->way;
    if (way.empty())
        return ownerOf(foreign);
    // Where a file stands in its place, the path is what cannot be walked.
    if (!foreign && !S_ISDIR(way.back().status.st_mode))
        return ownerOf(PathWalk::firstForeign(absolute, error));
    judgement->owner = ownerOf(foreign);
    judgement->database = database;
    for (const PathWalk::Entry &entry : judgement->way) {
        const mode_t mode = entry.status.st_mode;
        if (S_ISDIR(mode) && entry.status.st_uid == 0 && (mode & S_IWGRP) && !(mode & S_ISVTX))
            judgement->groupsMatter = true;
    }
    const std::optional<uid_t> owner = judgement->owner;
    QMutexLocker lock(&mutex);
    if (judgements.size() >= MostFolders)
        judgements.clear();
    judgements.insert(*folder, std::move(judgement));
    return owner;
}

} // namespace qtkit
