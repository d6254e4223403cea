#include "qtkit/ownerlockfile.h"

#include <QDebug>
#include <QFile>

namespace qtkit {

OwnerLockFile::OwnerLockFile(const QString &path)
    : m_path(path)
    , m_lock(path)
{ }

bool OwnerLockFile::tryLock(int timeoutMs)
{
    if (!m_lock.tryLock(timeoutMs))
        return false;
    // The lock holds all the same: its file tells no more than a process id and a host.
    if (!QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qWarning().noquote() << "Cannot make the lock file" << m_path << "owner-only";
    return true;
}

QLockFile::LockError OwnerLockFile::error() const
{
    return m_lock.error();
}

} // namespace qtkit
