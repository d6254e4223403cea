#include "qtkit/dircreator.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace qtkit {

bool DirCreator::checkAndCreate(const QString &path, QFileDevice::Permissions permissions)
{
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    // From the top down, each made owner-only and then given the rights asked for, so
    // that the umask neither narrows nor widens them and nobody else gets in before.
    for (const QString &created : qAsConst(missing)) {
        if (::mkdir(QFile::encodeName(created).constData(), S_IRWXU) != 0) {
            // Another thread or process may have made it meanwhile.
            if (errno == EEXIST && QFileInfo(created).isDir())
                continue;
            return false;
        }
        if (!QFile::setPermissions(created, permissions))
            qWarning().noquote() << "Cannot give the folder" << created << "its rights";
    }
    return QFileInfo(path).isDir();
}

QString DirCreator::nearestExisting(const QString &path)
{
    QString folder = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
        folder = QFileInfo(folder).path();
    return folder;
}

} // namespace qtkit
