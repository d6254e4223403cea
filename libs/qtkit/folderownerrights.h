#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace qtkit {

// What a program running as root does in a folder of another account, it does with that
// account's rights. The owner of a folder may put links in it and swap its names at any
// time: root following them would write, change the rights of, or read whatever file they
// lead to, and a file root made or replaced there would be root's, which the folder's owner
// could then no longer write.
//
// For the guard's lifetime, in a process running as root, the calling thread acts on the
// file system with the rights of the account that controls path: the owner of the first
// folder or link on the way from `/` that is not root's (PathWalk::firstForeign). Folders
// and files it makes there are that account's, a link leads only where that account may
// go, and rights and times change only where it may change them. In root's own places, and
// in a process that does not run as root, nothing changes. A folder of root's that another
// account may change (SafeFolder) is no place of root's, and no other account's either: there,
// and where the way cannot be walked, the guard is not held. Whose a place is, is judged once
// for each folder and kept while every folder on the way from `/` stays as it was
// (FolderOwnerCache); the owner's groups are those the group database gives the owner now
// (UserDatabase). A thread does not take again the rights it has, so that a guard inside
// another, or a guard in a folder judged before, costs no more than a look at each folder
// on the way.
//
// The file-system user and group (setfsuid, setfsgid) and the supplementary groups are the
// calling thread's alone, so that the process's other threads keep their rights meanwhile:
// glibc's setfsuid and setfsgid are the bare system calls, which change only the calling
// thread, and so is the setgroups system call, which is made here directly because glibc's
// setgroups gives the groups to every thread. A process started meanwhile from the thread
// would inherit the groups: none is started under a guard. Guards nest; each gives back
// the rights it found.
class FolderOwnerRights
{
public:
    explicit FolderOwnerRights(const QString &path);
    ~FolderOwnerRights();
    FolderOwnerRights(const FolderOwnerRights &) = delete;
    FolderOwnerRights &operator=(const FolderOwnerRights &) = delete;

    // False when the thread could not take the rights of the place's owner: nothing may
    // then be done there. Nothing is logged here, since the log's own file is kept under a
    // guard: the caller says what was not done, with errorString.
    bool isHeld() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // The user whose rights a guard takes at path, for the programs this process starts
    // to work there; nothing where the process keeps its own. Nothing either, with the
    // reason in error, where a guard would not be held.
    static std::optional<uid_t> ownerAt(const QString &path, QString *error);

private:
    QString m_error;
    bool m_entered = false;
    // The rights the thread had before, given back at the end.
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::vector<gid_t> m_groups;
};

} // namespace qtkit
