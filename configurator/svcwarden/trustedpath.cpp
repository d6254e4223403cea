/*
 * Follows a path entry by entry and accepts what it leads to only if the tests on folders, links
 * and the final file pass. The walk hands the lambda in check an open folder, an entry's name and
 * its status; Step::On continues and Step::Done ends it, on refusal as on success. The reason for
 * a refusal goes into the caller's error where it is found, and the small helpers supply its
 * wording.
 */
#include "svcwarden/trustedpath.h"

#include "svcwarden/programaccount.h"

#include "qtkit/pathwalk.h"
#include "qtkit/safefolder.h"

#include <QFile>

#include <cstring>

namespace svcwarden {

namespace {

using Step = qtkit::PathWalk::Step;

// The group's write bit also holds an access list's mask, so a named account that an access
// list lets write shows there too.
constexpr mode_t OthersMayWrite = S_IWGRP | S_IWOTH;

QString modeText(mode_t mode)
{
    // The mask drops the file type bits: 0100664 reads 0664.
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

// Where a descriptor of the walk stands, for the log: the walk itself goes by descriptors.
QString placeOf(int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
}

QString entryOf(int folder, const QByteArray &name)
{
    const QString place = placeOf(folder);
    // For the root the place is left empty, so that tmp in it reads /tmp and not //tmp.
    return (place == QLatin1String("/") ? QString() : place) + QLatin1Char('/')
           + QFile::decodeName(name);
}

// A folder whose entries no account but root and the owner can replace.
bool folderIsSafe(int folder, uid_t owner, QString *error)
{
    struct stat info = {};
    if (::fstat(folder, &info) != 0) {
        *error = QStringLiteral("its folder %1 cannot be looked at: %2")
                         .arg(placeOf(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return qtkit::SafeFolder(owner).check(folder, QByteArray(), info,
                                          QStringLiteral("its folder %1").arg(placeOf(folder)),
                                          error);
}

} // namespace

bool TrustedPath::check(const QString &path, uid_t owner, struct stat *found, QString *error)
{
    // Tells success from refusal after the walk, as both end with Step::Done and no problem.
    bool trusted = false;
    const int problem = qtkit::PathWalk::walk(path, [&](int folder, const QByteArray &name,
                                                        const struct stat &status, bool last) {
        // Comes before the entry's own tests: whoever can change the folder can replace the entry,
        // whoever owns it.
        if (!folderIsSafe(folder, owner, error))
            return Step::Done;
        // Only a link's owner counts: Linux gives links mode 0777, which OthersMayWrite would
        // refuse.
        if (S_ISLNK(status.st_mode)) {
            if (isTrusted(status.st_uid, owner))
                return Step::On;
            *error = QStringLiteral("the link %1 belongs to %2")
                             .arg(entryOf(folder, name), neitherRootNorOwner(status.st_uid));
            return Step::Done;
        }
        if (!last)
            return Step::On;
        if (!isTrusted(status.st_uid, owner)) {
            *error = QStringLiteral("it belongs to %1").arg(neitherRootNorOwner(status.st_uid));
        } else if (status.st_mode & OthersMayWrite) {
            *error = QStringLiteral("other accounts may write it (mode %1)")
                             .arg(modeText(status.st_mode));
        } else {
            *found = status;
            trusted = true;
        }
        return Step::Done;
    });
    if (problem != 0) {
        *error = QStringLiteral("%1 cannot be looked at: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(problem)));
        return false;
    }
    return trusted;
}

} // namespace svcwarden
