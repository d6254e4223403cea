#include "qtsolutions/servicepresence.h"

#include "qtkit/dircreator.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int openFolder(const QString &folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The whole of the folder. Locks of open file descriptions, unlike a process's own, are not
// dropped when the program closes another descriptor of the same folder.
struct flock wholeFolder(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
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
    const QString folder = qtkit::DirCreator::nearestExisting(m_folder);
    if (m_fd >= 0 && folder == m_held)
        return true;
    const int fd = openFolder(folder);
    struct flock lock = wholeFolder(F_RDLCK);
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Taken on the new folder before it goes from the old one, so that a controller never
    // finds neither.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_held = folder;
    return true;
}

bool ServicePresence::isHeld(const QString &folder)
{
    const int fd = openFolder(qtkit::DirCreator::nearestExisting(folder));
    if (fd < 0)
        return false;
    // Asks whether an exclusive lock could be taken, and takes none.
    struct flock lock = wholeFolder(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
