#include "settings/profileowner.h"

#include "qtkit/fileconfighelper.h"
#include "qtkit/pathwalk.h"

#include <QFileInfo>

#include <unistd.h>

QString ProfileOwner::folder()
{
    return qtkit::FileConfigHelper::allUsersProfile() + QStringLiteral("/TELVO");
}

std::optional<uid_t> ProfileOwner::find()
{
    return of(folder());
}

bool ProfileOwner::belongsToAnother()
{
    const uid_t self = ::geteuid();
    const std::optional<uid_t> owner = find();
    return self != 0 && owner && *owner != self;
}

std::optional<uid_t> ProfileOwner::of(const QString &folder)
{
    QString problem;
    if (const std::optional<struct stat> foreign = qtkit::PathWalk::firstForeign(folder, &problem))
        return foreign->st_uid;
    // Every folder up to where the walk ended is root's; so is the profile's, when the walk
    // reached it.
    if (!problem.isEmpty() || !QFileInfo::exists(folder))
        return std::nullopt;
    return uid_t(0);
}
