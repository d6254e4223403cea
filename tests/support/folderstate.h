#pragma once

#include <QStringList>

// Every name below the folder, links not followed, with all that a write, a change of
// owner, rights or times, or a file made or removed there would change: two states taken
// before and after compare equal when nothing happened there.
QStringList folderState(const QString &folder);
