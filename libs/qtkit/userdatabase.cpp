/*
 * Gives callers a cheap way to see whether cached account data is still good. generation() takes a
 * FileState of both files, compares them with the pair kept from the last change it saw, and
 * counts up when either differs. The kept pair and the counter are shared by the whole process.
 */
#include "qtkit/userdatabase.h"

#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <sys/stat.h>

namespace qtkit {

namespace {

struct FileState
{
    int error = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    timespec changed = {};

    static FileState of(const char *path)
    {
        FileState state;
        struct stat status = {};
        if (::stat(path, &status) != 0) {
            // The other fields stay zero, so a file that keeps failing for the same reason
            // compares equal and does not count up.
            state.error = errno;
            return state;
        }
        state.device = status.st_dev;
        state.inode = status.st_ino;
        state.size = status.st_size;
        state.modified = status.st_mtim;
        // The status change time also catches a rewrite whose modification time was set back.
        state.changed = status.st_ctim;
        return state;
    }

    bool operator==(const FileState &other) const
    {
        return error == other.error && device == other.device && inode == other.inode
               && size == other.size && modified.tv_sec == other.modified.tv_sec
               && modified.tv_nsec == other.modified.tv_nsec
               && changed.tv_sec == other.changed.tv_sec
               && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Guards the four variables below.
QMutex mutex;
bool looked = false;
FileState accounts;
FileState groups;
quint64 current = 0;

} // namespace

quint64 UserDatabase::generation()
{
    const FileState accountsNow = FileState::of("/etc/passwd");
    const FileState groupsNow = FileState::of("/etc/group");
    QMutexLocker lock(&mutex);
    // The first call has nothing to compare with and gives 1, so 0 is not a generation that a
    // caller gets at the start.
    if (looked && accountsNow == accounts && groupsNow == groups)
        return current;
    looked = true;
    accounts = accountsNow;
    groups = groupsNow;
    return ++current;
}

} // namespace qtkit
