#include "svcwarden/trustedpath.h"

#include "svcwarden/programaccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace svcwarden {

namespace {

// As many as the system follows on one path.
constexpr int MaxLinks = 40;

// The group's write bit also holds an access list's mask, so a named account that an access
// list lets write shows there too.
constexpr mode_t OthersMayWrite = S_IWGRP | S_IWOTH;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

bool isTrusted(uid_t uid, uid_t owner)
{
    return uid == 0 || uid == owner;
}

QString neitherRootNorOwner(uid_t uid)
{
    return QStringLiteral("%1, who is neither root nor the queue's owner")
            .arg(ProgramAccount::describe(uid));
}

bool lookAt(const QString &path, struct stat *info, QString *error)
{
    if (::lstat(QFile::encodeName(path).constData(), info) == 0)
        return true;
    *error = QStringLiteral("%1 cannot be looked at: %2").arg(path, errnoText());
    return false;
}

// A folder whose entries no account but root and the owner can replace.
bool folderIsSafe(const QString &folder, uid_t owner, QString *error)
{
    struct stat info = {};
    if (!lookAt(folder, &info, error))
        return false;
    if (!isTrusted(info.st_uid, owner)) {
        *error = QStringLiteral("its folder %1 belongs to %2")
                         .arg(folder, neitherRootNorOwner(info.st_uid));
        return false;
    }
    if ((info.st_mode & OthersMayWrite) && !(info.st_mode & S_ISVTX)) {
        *error = QStringLiteral("other accounts may write its folder %1 (mode %2)")
                         .arg(folder, modeText(info.st_mode));
        return false;
    }
    return true;
}

QString linkTarget(const QString &link, QString *error)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size
            = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    if (size < 0 || size >= target.size()) {
        *error = QStringLiteral("the link %1 cannot be read: %2")
                         .arg(link, size < 0 ? errnoText() : QStringLiteral("too long"));
        return QString();
    }
    target.truncate(int(size));
    return QFile::decodeName(target);
}

QString entryOf(const QString &folder, const QString &name)
{
    if (folder == QLatin1String("/"))
        return QLatin1Char('/') + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

bool TrustedPath::check(const QString &path, uid_t owner, struct stat *found, QString *error)
{
    const QString absolute = path.startsWith(QLatin1Char('/'))
                                     ? path
                                     : QDir::currentPath() + QLatin1Char('/') + path;
    QStringList ahead = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Where the walk is, without a link on the way: ".." leads to its holder, as the system
    // takes it after a link.
    QString reached = QStringLiteral("/");
    int links = 0;
    while (!ahead.isEmpty()) {
        const QString name = ahead.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            reached = QFileInfo(reached).path();
            continue;
        }
        if (!folderIsSafe(reached, owner, error))
            return false;
        const QString entry = entryOf(reached, name);
        struct stat info = {};
        if (!lookAt(entry, &info, error))
            return false;
        if (S_ISLNK(info.st_mode)) {
            if (!isTrusted(info.st_uid, owner)) {
                *error = QStringLiteral("the link %1 belongs to %2")
                                 .arg(entry, neitherRootNorOwner(info.st_uid));
                return false;
            }
            if (++links > MaxLinks) {
                *error = QStringLiteral("more than %1 links lead to it").arg(MaxLinks);
                return false;
            }
            const QString target = linkTarget(entry, error);
            if (target.isEmpty())
                return false;
            if (target.startsWith(QLatin1Char('/')))
                reached = QStringLiteral("/");
            ahead = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + ahead;
            continue;
        }
        if (!ahead.isEmpty() && !S_ISDIR(info.st_mode)) {
            *error = QStringLiteral("%1 is not a folder").arg(entry);
            return false;
        }
        reached = entry;
    }
    if (!lookAt(reached, found, error))
        return false;
    if (!isTrusted(found->st_uid, owner)) {
        *error = QStringLiteral("it belongs to %1").arg(neitherRootNorOwner(found->st_uid));
        return false;
    }
    if (found->st_mode & OthersMayWrite) {
        *error = QStringLiteral("other accounts may write it (mode %1)")
                         .arg(modeText(found->st_mode));
        return false;
    }
    return true;
}

} // namespace svcwarden
