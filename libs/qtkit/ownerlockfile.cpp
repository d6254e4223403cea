#include "qtkit/ownerlockfile.h"

#include "qtkit/filedescriptor.h"
#include "qtkit/folderownerrights.h"

#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace qtkit {

OwnerLockFile::OwnerLockFile(const QString &path)
    : m_path(path)
    , m_lock(path)
{ }

OwnerLockFile::~OwnerLockFile()
{
    // QLockFile would remove its file anyway; when the rights cannot be taken, as root.
    const FolderOwnerRights rights(m_path);
    m_lock.unlock();
}

bool OwnerLockFile::tryLock(int timeoutMs)
{
    const FolderOwnerRights rights(m_path);
    if (!rights.isHeld()) {
        qWarning().noquote() << "The lock file is not taken:" << rights.errorString();
        return false;
    }
    if (!m_lock.tryLock(timeoutMs))
        return false;
    // Through the file itself, never a link that took its name meanwhile. The lock holds all
    // the same: its file tells no more than a process id and a host.
    const FileDescriptor file(::open(QFile::encodeName(m_path).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen() || ::fchmod(file.fd(), S_IRUSR | S_IWUSR) != 0)
        qWarning().noquote() << "Cannot make the lock file" << m_path << "owner-only";
    return true;
}

QLockFile::LockError OwnerLockFile::error() const
{
    return m_lock.error();
}

} // namespace qtkit
