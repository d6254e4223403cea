#pragma once

#include <QStringList>

#include <sys/types.h>

// Every name below the folder, links not followed, with all that a write, a change of
// owner, rights or times, or a file made or removed there would change: two states taken
// before and after compare equal when nothing happened there.
QStringList folderState(const QString &folder);

// The names of path and of the folders above it, up to base (base itself left out), that do
// not belong to that user and group, with their owners; empty when all do.
QStringList namesNotOwnedBy(const QString &base, const QString &path, uid_t uid, gid_t gid);
