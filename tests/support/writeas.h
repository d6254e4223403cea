#pragma once

#include <QString>

#include <sys/types.h>

// A durable write (qtkit::DurableFile) of "new" by a child process that has the rights of
// another account, its user and group without other groups: 0 when written, 1 when
// refused, 2 when the child could not take the account's rights, -1 when it did not end.
// Needs root.
int writeAs(uid_t uid, gid_t gid, const QString &path);
