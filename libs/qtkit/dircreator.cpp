#include "qtkit/dircreator.h"

#include <QDir>
#include <QFile>

namespace qtkit {

bool DirCreator::checkAndCreate(const QString &path, QFileDevice::Permissions permissions)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    QFile::setPermissions(path, permissions);
    return true;
}

} // namespace qtkit
