/*
 * Finds the folder of a configuration file and the profile folder shared by all users.
 */
#include "qtkit/fileconfighelper.h"

#include <QFileInfo>

namespace qtkit {

FileConfigHelper::FileConfigHelper(const QString &path)
    : m_path(path)
{ }

QString FileConfigHelper::settingsPath() const
{
    // Worked out at each call, so a relative path follows the current directory.
    return QFileInfo(m_path).absolutePath();
}

QString FileConfigHelper::allUsersProfile()
{
    if (!qEnvironmentVariableIsSet("ALLUSERSPROFILE"))
        return QStringLiteral("/var/lib");
    QString path = qEnvironmentVariable("ALLUSERSPROFILE");
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace qtkit
