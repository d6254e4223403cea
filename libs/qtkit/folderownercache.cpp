#include "qtkit/folderownercache.h"

#include "qtkit/pathwalk.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <sys/stat.h>
#include <utility>

namespace qtkit {

namespace {

// A program keeps its files in a handful of folders; past this many, the judgements start
// over rather than grow without end.
constexpr int MostFolders = 64;

struct Judgement
{
    // The folder as it was when judged.
    dev_t device = 0;
    ino_t inode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::optional<uid_t> owner;

    bool judges(const struct stat &folder) const
    {
        return folder.st_dev == device && folder.st_ino == inode && folder.st_uid == uid
               && folder.st_gid == gid && folder.st_mode == mode;
    }
};

QMutex mutex;
QHash<QString, Judgement> judgements;

std::optional<uid_t> walkedOwner(const QString &path, QString *error)
{
    const std::optional<struct stat> foreign = PathWalk::firstForeign(path, error);
    return foreign ? std::optional<uid_t>(foreign->st_uid) : std::nullopt;
}

QString absoluteOf(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

// The folder whose judgement stands for path's, and how it is now: path itself when it is a
// folder, else the folder it is in. Nothing when path is a link, which the walk follows, or
// when that folder cannot be looked at.
std::optional<std::pair<QString, struct stat>> judgedFolder(const QString &absolute)
{
    struct stat now = {};
    if (::lstat(QFile::encodeName(absolute).constData(), &now) == 0) {
        if (S_ISDIR(now.st_mode))
            return std::make_pair(absolute, now);
        if (S_ISLNK(now.st_mode))
            return std::nullopt;
    }
    // A file, or nothing yet.
    const int slash = absolute.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash == 0 ? QStringLiteral("/") : absolute.left(slash);
    if (::stat(QFile::encodeName(folder).constData(), &now) != 0 || !S_ISDIR(now.st_mode))
        return std::nullopt;
    return std::make_pair(folder, now);
}

std::optional<Judgement> lookUp(const QString &folder, const struct stat &now)
{
    QMutexLocker lock(&mutex);
    const auto known = judgements.constFind(folder);
    if (known == judgements.constEnd() || !known->judges(now))
        return std::nullopt;
    return *known;
}

} // namespace

std::optional<std::optional<uid_t>> FolderOwnerCache::known(const QString &path)
{
    const auto folder = judgedFolder(absoluteOf(path));
    if (!folder)
        return std::nullopt;
    const std::optional<Judgement> judgement = lookUp(folder->first, folder->second);
    if (!judgement)
        return std::nullopt;
    return judgement->owner;
}

std::optional<uid_t> FolderOwnerCache::ownerAt(const QString &path, QString *error)
{
    const QString absolute = absoluteOf(path);
    const auto folder = judgedFolder(absolute);
    if (!folder)
        return walkedOwner(absolute, error);
    if (const std::optional<Judgement> judgement = lookUp(folder->first, folder->second))
        return judgement->owner;
    QString problem;
    const std::optional<uid_t> owner = walkedOwner(folder->first, &problem);
    if (!problem.isEmpty()) {
        // Nobody's place, which is no judgement to keep: it is walked again next time.
        if (error)
            *error = problem;
        return std::nullopt;
    }
    const struct stat &now = folder->second;
    QMutexLocker lock(&mutex);
    if (judgements.size() >= MostFolders)
        judgements.clear();
    judgements.insert(folder->first,
                      {now.st_dev, now.st_ino, now.st_uid, now.st_gid, now.st_mode, owner});
    return owner;
}

} // namespace qtkit
