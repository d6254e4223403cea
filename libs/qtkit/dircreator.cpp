#include "qtkit/dircreator.h"

#include "qtkit/filedescriptor.h"
#include "qtkit/folderownerrights.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace qtkit {

namespace {

// As QFile::setPermissions takes them: the running user's bits stand for the owner's.
mode_t modeOf(QFileDevice::Permissions permissions)
{
    const QPair<QFileDevice::Permissions, mode_t> bits[]
            = {{QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR},
               {QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR},
               {QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
               {QFileDevice::ReadGroup, S_IRGRP},
               {QFileDevice::WriteGroup, S_IWGRP},
               {QFileDevice::ExeGroup, S_IXGRP},
               {QFileDevice::ReadOther, S_IROTH},
               {QFileDevice::WriteOther, S_IWOTH},
               {QFileDevice::ExeOther, S_IXOTH}};
    mode_t mode = 0;
    for (const auto &bit : bits) {
        if (permissions & bit.first)
            mode |= bit.second;
    }
    return mode;
}

} // namespace

bool DirCreator::checkAndCreate(const QString &path, QFileDevice::Permissions permissions)
{
    const FolderOwnerRights rights(path);
    if (!rights.isHeld())
        return false;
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
        // Through the folder made, never a link that took its name meanwhile.
        const FileDescriptor made(::open(QFile::encodeName(created).constData(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made.isOpen() || ::fchmod(made.fd(), modeOf(permissions)) != 0)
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
