#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace qtkit {

// A path taken one name at a time from `/`, each name looked up through the descriptor of
// the folder reached before it, so that what is checked on the way is what is walked on.
// A symbolic link is followed only when it belongs to the running user or to root: the
// owner of a folder may put any link in it, and where that owner is another account, its
// link would lead the program to places that only the program may reach (the kernel holds
// back the same way in sticky folders).
class PathWalk
{
public:
    enum class Step { On, Done };
    // Sees each name a walk reaches: the descriptor of the folder it is in (O_PATH), the
    // name, its status (a link's own) and whether it is the last of the path. On goes on
    // (following a link), Done ends the walk.
    using Visit = std::function<Step(int folder, const QByteArray &name, const struct stat &status,
                                     bool last)>;

    // Walks path as the kernel would, every link included, up to its end or until visit
    // says Done: 0 then, else the errno that ended the walk first. A relative path starts
    // from the working folder's place from `/`, so that the folders above it are seen too.
    static int walk(const QString &path, const Visit &visit);

    // The file at path opened with flags (without O_CREAT), as open(2) opens it, except
    // that the last name must not be a link either; -1 with errno set when it cannot be.
    // A link of another account on the way gives EPERM, and its owner in linkOwner.
    static int open(const QString &path, int flags, uid_t *linkOwner = nullptr);

    // An entry a walk looked at: its path from `/` through folders only, which names the
    // same entry while none of them changes, and its status then (a link's own).
    struct Entry
    {
        QByteArray place;
        struct stat status;
    };

    // The first folder or link on the way to path, following root's links, that belongs to
    // an account other than root; nothing when every one up to the end of the path, or up
    // to the first name that is not there, is root's. Nothing either, with the reason in
    // error, at a folder of root's that is not safe for root (SafeFolder) or where the way
    // cannot be walked. way, when given, gets what the answer rests on: every entry looked
    // at, in order, up to the end of the path or to that first other account's; nothing
    // where the walk ended at a name that is not there.
    static std::optional<struct stat> firstForeign(const QString &path, QString *error,
                                                   std::vector<Entry> *way = nullptr);
};

} // namespace qtkit
