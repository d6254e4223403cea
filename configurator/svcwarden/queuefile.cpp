/*
 * Opens the queue first and judges it afterwards, so that type, owner and content all come from
 * one descriptor. The path is then checked for that owner and must still lead to the opened file.
 * The bytes and the owner are stored together, only after every step has succeeded.
 */
#include "svcwarden/queuefile.h"

#include "svcwarden/programaccount.h"
#include "svcwarden/trustedpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace svcwarden {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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
    // From here on the QFile closes the descriptor on every return; only when this open fails must
    // it be closed by hand.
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
    // Only root can switch to another user, so any other warden could not give the programs their
    // owner's rights.
    if (self != 0 && opened.st_uid != self) {
        *error = QStringLiteral("it belongs to %1, and svcwarden, which does not run as root, "
                                "runs programs only as %2")
                         .arg(ProgramAccount::describe(opened.st_uid),
                              ProgramAccount::describe(self));
        return false;
    }
    struct stat there = {};
    if (!TrustedPath::check(clean, opened.st_uid, &there, error))
        return false;
    // The open descriptor keeps its inode from being reused, so equal device and inode numbers
    // mean the same file.
    if (there.st_dev != opened.st_dev || there.st_ino != opened.st_ino) {
        *error = QStringLiteral("it was replaced while it was read");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure itself; without this a partial read could pass for the whole
    // queue.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    m_bytes = bytes;
    m_owner = opened.st_uid;
    return true;
}

} // namespace svcwarden
