#include "svcwarden/queuefile.h"

#include "svcwarden/programaccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace svcwarden {

namespace {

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

// The folder that holds the file or folder of a clean absolute path; "/" holds itself.
QString holder(const QString &path)
{
    return QFileInfo(path).path();
}

// Each folder above the path, up to "/", must belong to root or the queue's owner, and no
// other account may write it: any of them could put another queue in its place. A sticky
// folder (such as /tmp) lets nobody but an entry's owner move the entry.
bool foldersAreSafe(const QString &path, uid_t owner, QString *error)
{
    QString folder = path;
    do {
        folder = holder(folder);
        struct stat info = {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
            *error = QStringLiteral("its folder %1 cannot be looked at: %2")
                             .arg(folder, errnoText());
            return false;
        }
        if (info.st_uid != 0 && info.st_uid != owner) {
            *error = QStringLiteral("its folder %1 belongs to %2, who is neither root nor the "
                                    "queue's owner")
                             .arg(folder, ProgramAccount::describe(info.st_uid));
            return false;
        }
        if ((info.st_mode & OthersMayWrite) && !(info.st_mode & S_ISVTX)) {
            *error = QStringLiteral("other accounts may write its folder %1 (mode %2)")
                             .arg(folder, modeText(info.st_mode));
            return false;
        }
    } while (folder != QLatin1String("/"));
    return true;
}

} // namespace

bool QueueFile::read(const QString &path, QString *error)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Without waiting: a pipe in the queue's place would hold the warden until a writer came.
    const int fd = ::open(QFile::encodeName(clean).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0) {
        *error = errnoText();
        return false;
    }
    if (!S_ISREG(opened.st_mode)) {
        *error = QStringLiteral("it is not a regular file");
        return false;
    }
    const uid_t self = ::geteuid();
    if (self != 0 && opened.st_uid != self) {
        *error = QStringLiteral("it belongs to %1, and svcwarden, which does not run as root, "
                                "runs programs only as %2")
                         .arg(ProgramAccount::describe(opened.st_uid),
                              ProgramAccount::describe(self));
        return false;
    }
    if (opened.st_mode & OthersMayWrite) {
        *error = QStringLiteral("other accounts may write it (mode %1)")
                         .arg(modeText(opened.st_mode));
        return false;
    }
    // The folders that lead to the file as it is named, and to where it really is when
    // links lead elsewhere.
    char *real = ::realpath(QFile::encodeName(clean).constData(), nullptr);
    if (!real) {
        *error = errnoText();
        return false;
    }
    const QString realPath = QFile::decodeName(real);
    std::free(real);
    struct stat there = {};
    if (::stat(QFile::encodeName(realPath).constData(), &there) != 0
        || there.st_dev != opened.st_dev || there.st_ino != opened.st_ino) {
        *error = QStringLiteral("it was replaced while it was read");
        return false;
    }
    if (!foldersAreSafe(clean, opened.st_uid, error)
        || (realPath != clean && !foldersAreSafe(realPath, opened.st_uid, error)))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    m_bytes = bytes;
    m_owner = opened.st_uid;
    return true;
}

} // namespace svcwarden
