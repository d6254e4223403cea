#pragma once

#include <QLockFile>
#include <QString>

namespace qtkit {

// A QLockFile whose file is its owner's only while it is held: QLockFile makes it with
// the rights the umask leaves, readable by every account under the usual one. In a folder
// of another account, root takes and gives it back with that account's rights
// (FolderOwnerRights), so that the file is that account's and no link of its leads root
// elsewhere.
class OwnerLockFile
{
public:
    explicit OwnerLockFile(const QString &path);
    ~OwnerLockFile();
    OwnerLockFile(const OwnerLockFile &) = delete;
    OwnerLockFile &operator=(const OwnerLockFile &) = delete;

    bool tryLock(int timeoutMs);
    QLockFile::LockError error() const;

private:
    QString m_path;
    QLockFile m_lock;
};

} // namespace qtkit
