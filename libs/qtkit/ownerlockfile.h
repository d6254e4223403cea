#pragma once

#include <QLockFile>
#include <QString>

namespace qtkit {

// A QLockFile whose file is its owner's only while it is held: QLockFile makes it with
// the rights the umask leaves, readable by every account under the usual one.
class OwnerLockFile
{
public:
    explicit OwnerLockFile(const QString &path);

    bool tryLock(int timeoutMs);
    QLockFile::LockError error() const;

private:
    QString m_path;
    QLockFile m_lock;
};

} // namespace qtkit
