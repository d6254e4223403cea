#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace qtkit {

// A group of the computer as the user database tells it.
class UserGroup
{
public:
    // Every account in the group: those it lists as members, and those whose own group it
    // is. Empty, with the reason in error when given, when the group has no entry, a member
    // it lists has no account, or the database cannot be looked through.
    static std::optional<std::vector<uid_t>> members(gid_t gid, QString *error = nullptr);
    // "name (gid n)", or the bare number of a group id without an entry.
    static QString describe(gid_t gid);
};

} // namespace qtkit
