#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace svcwarden {

// Whether no account but an owner and root can change a file or put another in its place:
// what the queue names runs with its owner's rights, so whoever could do so would run
// anything as that owner. The path is followed from "/" as the system follows it, through
// every link of a chain and every folder on the way to each of them. Each folder it looks
// into must be safe for the owner (qtkit::SafeFolder: root's or the owner's, and nobody
// else may change it, unless it is sticky as /tmp is); each link must belong to root or the
// owner, since in a sticky folder another account's link is its own to change; the file at
// the end must belong to root or the owner, and neither its group nor others may write it.
class TrustedPath
{
public:
    // False, with the reason in error, when the file cannot be looked at or is not safe;
    // found gets what the path leads to, for the caller to check that it is the file it
    // opened.
    static bool check(const QString &path, uid_t owner, struct stat *found, QString *error);
};

} // namespace svcwarden
