/*
 * Describes what lies on disk as lists of text that a test can compare or print. One function
 * walks down through a whole folder, the other climbs from a path towards its base. Both ask
 * lstat, so a symbolic link is described itself and not what it points to.
 */
#include "support/folderstate.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QStringList folderState(const QString &folder)
{
    QStringList state;
    QDirIterator names(folder,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (names.hasNext()) {
        const QString path = names.next();
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            state << path + QStringLiteral(" cannot be looked at");
            continue;
        }
        QFile file(path);
        // Opening a FIFO could block until a writer comes, so only regular files are read;
        // anything else gets the hash of no bytes.
        const QByteArray content = S_ISREG(status.st_mode) && file.open(QIODevice::ReadOnly)
                                           ? file.readAll()
                                           : QByteArray();
        // The mode is written in octal with the file type in it: a regular file with rights 0644
        // shows as 100644.
        state << QStringLiteral("%1 %2:%3 %4 %5.%6 %7")
                         .arg(path)
                         .arg(status.st_uid)
                         .arg(status.st_gid)
                         .arg(status.st_mode, 0, 8)
                         .arg(status.st_mtim.tv_sec)
                         .arg(status.st_mtim.tv_nsec)
                         .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(content, QCryptographicHash::Sha1)
                                         .toHex()));
    }
    // QDirIterator promises no order, and two states could differ by order alone without this.
    state.sort();
    return state;
}

QStringList namesNotOwnedBy(const QString &base, const QString &path, uid_t uid, gid_t gid)
{
    QStringList names;
    // For "a/b/c" this looks at a/b/c, a/b and a, then path() gives "." and it ends. The path must
    // be relative: an absolute one would stay at "/".
    for (QString name = path; name != QLatin1String("."); name = QFileInfo(name).path()) {
        struct stat status = {};
        const QString full = base + QLatin1Char('/') + name;
        if (::lstat(QFile::encodeName(full).constData(), &status) != 0)
            names << name + QStringLiteral(" (not there)");
        else if (status.st_uid != uid || status.st_gid != gid)
            names << QStringLiteral("%1 (%2:%3)").arg(name).arg(status.st_uid).arg(status.st_gid);
    }
    return names;
}
