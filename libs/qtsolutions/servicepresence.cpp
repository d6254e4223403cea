#include "qtsolutions/servicepresence.h"

#include "qtkit/dircreator.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The whole of the folder, shared.
bool lockShared(int fd)
{
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// The lines of one of the system's lists, each split at its white space.
QList<QList<QByteArray>> listed(const QString &path)
{
    QFile file(path);
    QList<QList<QByteArray>> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        lines << line.simplified().split(' ');
    return lines;
}

// A file as the system's lock list names it: by the device of its file system and its
// inode number.
struct ListedFile
{
    ulong major = 0;
    ulong minor = 0;
    quint64 inode = 0;

    bool operator==(const ListedFile &other) const
    {
        return major == other.major && minor == other.minor && inode == other.inode;
    }
};

// The device is that of the mount's file system ("major:minor" in /proc/self/mountinfo),
// which is not always the one stat() tells (btrfs).
bool listedFile(const struct statx &info, ListedFile *file)
{
    for (const QList<QByteArray> &fields : listed(QStringLiteral("/proc/self/mountinfo"))) {
        if (fields.size() < 3 || fields.at(0).toULongLong() != info.stx_mnt_id)
            continue;
        const QList<QByteArray> device = fields.at(2).split(':');
        bool majorRead = false;
        bool minorRead = false;
        if (device.size() == 2) {
            file->major = device.at(0).toULong(&majorRead);
            file->minor = device.at(1).toULong(&minorRead);
        }
        file->inode = info.stx_ino;
        return majorRead && minorRead;
    }
    return false;
}

// "fe:01:5678": the device in hexadecimal, the inode number in decimal.
bool lockedFile(const QByteArray &text, ListedFile *file)
{
    const QList<QByteArray> parts = text.split(':');
    bool read[3] = {};
    if (parts.size() == 3) {
        file->major = parts.at(0).toULong(&read[0], 16);
        file->minor = parts.at(1).toULong(&read[1], 16);
        file->inode = parts.at(2).toULongLong(&read[2]);
    }
    return read[0] && read[1] && read[2];
}

// The account a process runs as: the owner of its folder in /proc.
bool processAccount(const QByteArray &pid, uid_t *uid)
{
    bool read = false;
    if (pid.toInt(&read) <= 0 || !read)
        return false;
    const QByteArray folder = "/proc/" + pid;
    struct stat info = {};
    if (::stat(folder.constData(), &info) != 0)
        return false;
    *uid = info.st_uid;
    return true;
}

} // namespace

ServicePresence::ServicePresence(const QString &folder)
    : m_folder(folder)
{ }

ServicePresence::~ServicePresence()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ServicePresence::hold(QString *error)
{
    const QByteArray folder = QFile::encodeName(qtkit::DirCreator::nearestExisting(m_folder));
    struct stat there = {};
    struct stat held = {};
    if (m_fd >= 0 && ::stat(folder.constData(), &there) == 0 && ::fstat(m_fd, &held) == 0
        && sameFile(there, held)) {
        // Taken again all the same, should a descriptor closed elsewhere have dropped it.
        if (lockShared(m_fd))
            return true;
        *error = errnoText();
        return false;
    }
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !lockShared(fd)) {
        *error = errnoText();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Taken on the new folder before it goes from the old one, so that a controller never
    // finds neither.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return true;
}

bool ServicePresence::isHeld(const QString &folder)
{
    struct statx info = {};
    if (::statx(AT_FDCWD, QFile::encodeName(qtkit::DirCreator::nearestExisting(folder)).constData(),
                0, STATX_INO | STATX_UID | STATX_MNT_ID, &info)
                != 0
        || !(info.stx_mask & STATX_MNT_ID))
        return false;
    ListedFile presence;
    if (!listedFile(info, &presence))
        return false;
    // "1: POSIX  ADVISORY  READ 1234 fe:01:5678 0 EOF": the holder's process and the file.
    // A lock that waits has "->" before its kind; one of another kind tells no process.
    for (const QList<QByteArray> &fields : listed(QStringLiteral("/proc/locks"))) {
        ListedFile locked;
        uid_t holder = 0;
        if (fields.size() >= 6 && fields.at(1) == "POSIX" && lockedFile(fields.at(5), &locked)
            && locked == presence && processAccount(fields.at(4), &holder)
            && (holder == 0 || holder == info.stx_uid))
            return true;
    }
    return false;
}
