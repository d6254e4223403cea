#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// Whose the installation's profile folder (%ALLUSERSPROFILE%/TELVO) is: the account whose
// register service works there and whose settings and log it holds. It is judged as root's
// guard judges whose a folder is: the first account other than root on the way from `/`
// to it, and root when every folder up to it and the folder itself are root's. The way is
// looked at name by name, never into the folder, so that an account to which the folder
// (or one above it) is closed learns whose it is all the same.
class ProfileOwner
{
public:
    // The installation's profile folder.
    static QString folder();
    // The owner of the installation's profile folder.
    static std::optional<uid_t> find();
    // The profile is another account's than the running one, which is not root either
    // (root works there with the owner's rights): its folders are closed to this one, and
    // what they hold is not known here. Nobody owns a profile not made yet.
    static bool belongsToAnother();
    // The owner of a profile folder; nothing when the folder is not there, or when the way
    // to it cannot be walked or is not safe for root.
    static std::optional<uid_t> of(const QString &folder);
};
