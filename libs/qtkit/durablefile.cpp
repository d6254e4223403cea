#include "qtkit/durablefile.h"

#include "qtkit/filedescriptor.h"
#include "qtkit/folderownerrights.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace qtkit {

namespace {

std::atomic<int> injectedFailure {0};
std::atomic<quint64> scratchCounter {0};

// As many links as the kernel itself follows in one path.
constexpr int MaxLinks = 40;

QString errnoText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// The whole buffer or an errno; interrupted and partial writes go on where they stopped.
int writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const int injected = injectedFailure.load();
        if (injected != 0)
            return injected;
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

// Paths are joined as text, never cleaned: ".." after a link to a folder leads where
// the kernel takes it, not where the text seems to.
QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The file a chain of symbolic links ends at, which need not be there yet; the path
// itself when it is no link.
int followLinks(const QString &path, QString *target)
{
    QString current = path;
    for (int links = 0;; ++links) {
        const QByteArray name = QFile::encodeName(current);
        struct stat status = {};
        if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            *target = current;
            return 0;
        }
        if (links == MaxLinks)
            return ELOOP;
        QByteArray linked(PATH_MAX, Qt::Uninitialized);
        const ssize_t size = ::readlink(name.constData(), linked.data(), size_t(linked.size()));
        if (size < 0)
            return errno;
        if (size == ssize_t(linked.size()))
            return ENAMETOOLONG;
        linked.truncate(int(size));
        const QString next = QFile::decodeName(linked);
        current = next.startsWith(QLatin1Char('/')) ? next
                                                    : folderOf(current) + QLatin1Char('/') + next;
    }
}

// Root may write any file, yet a file whose every write bit its user took away is meant
// to stay as it is, for root too, as editors take it.
int writeRefusal(int folder, const QByteArray &name, const struct stat &status)
{
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    if (::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

bool isDigits(const QByteArray &text)
{
    return !text.isEmpty()
           && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// A process that may not be signalled still runs; this process's own scratch files
// belong to writers in its other threads.
bool writerRuns(const QByteArray &pidText)
{
    bool ok = false;
    const qlonglong pid = pidText.toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return true;
    if (pid == QCoreApplication::applicationPid())
        return true;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The scratch files of the target ("<name>.tmp.<pid>.<n>") that writers killed in the
// middle left behind. Read from the folder's descriptor as it was opened, at its start.
void removeLeftScratchFiles(int folder, const QString &folderPath, const QByteArray &name)
{
    const QByteArray prefix = name + ".tmp.";
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t size = ::getdents64(folder, buffer, sizeof buffer);
        if (size <= 0)
            return;
        for (ssize_t at = 0; at < size;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            at += entry->d_reclen;
            const QByteArray entryName(entry->d_name);
            if (!entryName.startsWith(prefix))
                continue;
            const QList<QByteArray> parts = entryName.mid(prefix.size()).split('.');
            if (parts.size() != 2 || !isDigits(parts.at(0)) || !isDigits(parts.at(1))
                || writerRuns(parts.at(0)))
                continue;
            if (::unlinkat(folder, entry->d_name, 0) != 0 && errno != ENOENT) {
                qWarning().noquote() << "Cannot remove the scratch file" << entryName << "in"
                                     << folderPath << ":" << errnoText(errno);
            }
        }
    }
}

// A folder the writer may not list is written in all the same: without the removal of old
// scratch files, and without the sync of its names.
int openFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A replaced file keeps its owner and group where the writer may give them, and the rights
// the old file gave its group never go to another group: the rights for the new content.
mode_t keepOwnerAndGroup(int fd, const struct stat &old, mode_t rights)
{
    struct stat created = {};
    if (::fstat(fd, &created) != 0)
        return rights & ~S_IRWXG;
    if (created.st_uid == old.st_uid && created.st_gid == old.st_gid)
        return rights;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && created.st_gid != old.st_gid) {
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0)
            return rights & ~S_IRWXG;
    }
    if (::fstat(fd, &created) != 0 || created.st_gid != old.st_gid)
        return rights & ~S_IRWXG;
    return rights;
}

} // namespace

bool DurableFile::write(const QString &path, const QByteArray &content, QString *error,
                        Access access)
{
    const auto fail = [error, &path](const QString &what, int errorNumber) {
        if (error)
            *error = QStringLiteral("%1 %2: %3").arg(what, path, errnoText(errorNumber));
        return false;
    };
    const FolderOwnerRights rights(path);
    if (!rights.isHeld()) {
        if (error)
            *error = rights.errorString();
        return false;
    }
    // Through a link its target is written, and the link stays.
    QString target;
    if (const int problem = followLinks(path, &target))
        return fail(QStringLiteral("cannot follow the links of"), problem);
    // Everything else is done in the folder opened once here, whatever takes its name
    // meanwhile.
    const QString folderPath = folderOf(target);
    const FileDescriptor folder(openFolder(folderPath));
    if (!folder.isOpen())
        return fail(QStringLiteral("cannot open the folder of"), errno);
    const QByteArray name = QFile::encodeName(nameOf(target));
    struct stat old = {};
    const bool exists = ::fstatat(folder.fd(), name.constData(), &old, 0) == 0;
    if (exists) {
        if (const int refusal = writeRefusal(folder.fd(), name, old))
            return fail(QStringLiteral("may not write"), refusal);
    }
    removeLeftScratchFiles(folder.fd(), folderPath, name);

    // Beside the target, so that the rename stays on one file system; named so that
    // nobody who lists the folder's own files takes it for one of them.
    const QByteArray scratch = name
                               + QStringLiteral(".tmp.%1.%2")
                                         .arg(QCoreApplication::applicationPid())
                                         .arg(++scratchCounter)
                                         .toLatin1();
    // Owner-only from the start, whatever the umask; it takes the old file's rights, when
    // they are to be kept, before it takes the name.
    const int fd
            = ::openat(folder.fd(), scratch.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(QStringLiteral("cannot create a file beside"), errno);

    int problem = 0;
    QString what;
    const mode_t ownerOnly = S_IRUSR | S_IWUSR;
    const mode_t wanted = exists && access == Access::AsBefore ? old.st_mode & 07777 : ownerOnly;
    if (::fchmod(fd, exists ? keepOwnerAndGroup(fd, old, wanted) : wanted) != 0) {
        problem = errno;
        what = QStringLiteral("cannot give its rights to the new content of");
    }
    if (problem == 0) {
        problem = writeAll(fd, content);
        what = QStringLiteral("cannot write");
    }
    if (problem == 0 && ::fsync(fd) != 0) {
        problem = errno;
        what = QStringLiteral("cannot sync");
    }
    struct stat written = {};
    if (problem == 0 && ::fstat(fd, &written) != 0) {
        problem = errno;
        what = QStringLiteral("cannot check the size of");
    }
    if (problem == 0 && written.st_size != content.size()) {
        problem = EIO;
        what = QStringLiteral("wrong size after writing");
    }
    if (::close(fd) != 0 && problem == 0) {
        problem = errno;
        what = QStringLiteral("cannot close");
    }
    if (problem == 0
        && ::renameat(folder.fd(), scratch.constData(), folder.fd(), name.constData()) != 0) {
        problem = errno;
        what = QStringLiteral("cannot replace");
    }
    if (problem != 0) {
        ::unlinkat(folder.fd(), scratch.constData(), 0);
        return fail(what, problem);
    }
    // The content is in place under its name and callers act on that; a folder that
    // cannot be synced only puts the new name at risk of a power cut.
    if (::fsync(folder.fd()) != 0) {
        qWarning().noquote() << "Cannot sync the folder of" << target << ":" << errnoText(errno);
    }
    return true;
}

void DurableFile::setWriteFailureForTest(int errorNumber)
{
    injectedFailure = errorNumber;
}

} // namespace qtkit
