#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace qtkit {

// Whose rights root takes at a path (FolderOwnerRights), judged once per folder for the
// whole process. Judging walks the path from `/` name by name (PathWalk::firstForeign), which
// costs three system calls a name; a program works in the same few folders all its life.
// The judgement of a folder holds while every entry the walk looked at on the way from `/`
// is still there, the same one with the same owner, group and rights: one look at each
// tells. Whatever root or an owner changes above the folder (a folder given to another
// account, one moved or swapped for a link) is judged anew, and so is every path whose
// folder is not there (yet) and every path that ends in a link. A folder of root's on the way
// that its group may write counts as root's only while the group database (UserDatabase)
// is what it was. A file's path is judged as its folder's, since the walk looks only at
// folders and links.
class FolderOwnerCache
{
public:
    // The owner of the first folder or link on the way to path that is not root's;
    // nothing where every one is root's. Walks the path where the judgement is not known,
    // which only root's own rights see whole. Nothing either, with the reason in error,
    // where the way is nobody's safe place or cannot be walked (PathWalk::firstForeign);
    // that is never kept.
    static std::optional<uid_t> ownerAt(const QString &path, QString *error);

    // The same, as far as it is known without a walk: nothing when path must be walked.
    // A look at each entry on the way, with whatever rights the thread has.
    static std::optional<std::optional<uid_t>> known(const QString &path);
};

} // namespace qtkit
