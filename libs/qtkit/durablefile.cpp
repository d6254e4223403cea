#include "qtkit/durablefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qtkit {

namespace {

std::atomic<int> injectedFailure {0};
std::atomic<quint64> scratchCounter {0};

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

int syncFolder(const QString &folder)
{
    const int fd
            = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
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
    const QFileInfo target(path);
    // Beside the target, so that the rename stays on one file system; named so that
    // nobody who lists the folder's own files takes it for one of them.
    const QString scratch = QStringLiteral("%1.tmp.%2.%3")
                                    .arg(target.absoluteFilePath())
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(++scratchCounter);
    const QByteArray scratchName = QFile::encodeName(scratch);
    // Owner-only from the start, whatever the umask; it takes the old file's rights, when
    // they are to be kept, before it takes the name.
    struct stat old = {};
    const bool keepOldRights
            = access == Access::AsBefore && ::stat(QFile::encodeName(path).constData(), &old) == 0;
    const int fd = ::open(scratchName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(QStringLiteral("cannot create a file beside"), errno);

    int problem = 0;
    QString what;
    if (::fchmod(fd, keepOldRights ? old.st_mode & 07777 : S_IRUSR | S_IWUSR) != 0) {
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
        && ::rename(scratchName.constData(), QFile::encodeName(path).constData()) != 0) {
        problem = errno;
        what = QStringLiteral("cannot replace");
    }
    if (problem != 0) {
        ::unlink(scratchName.constData());
        return fail(what, problem);
    }
    // The content is in place under its name and callers act on that; a folder that
    // cannot be synced only puts the new name at risk of a power cut.
    const int folderProblem = syncFolder(target.absolutePath());
    if (folderProblem != 0) {
        qWarning().noquote() << "Cannot sync the folder of" << path << ":"
                             << errnoText(folderProblem);
    }
    return true;
}

void DurableFile::setWriteFailureForTest(int errorNumber)
{
    injectedFailure = errorNumber;
}

} // namespace qtkit
