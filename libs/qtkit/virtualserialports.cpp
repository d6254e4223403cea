/*
 * Maps a COM port name to its link in a shared folder, and passes other names through unchanged.
 */
#include "qtkit/virtualserialports.h"

#include "qtkit/fileconfighelper.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qtkit {

QString VirtualSerialPorts::folder()
{
    return FileConfigHelper::allUsersProfile() + QStringLiteral("/TELVO/ports");
}

bool VirtualSerialPorts::isPortName(const QString &name)
{
    // The anchors \A and \z cover the whole string; with $ a name ending in a line break would
    // pass too.
    static const QRegularExpression pattern(QStringLiteral("\\ACOM[0-9]{1,3}\\z"));
    return pattern.match(name).hasMatch();
}

QString VirtualSerialPorts::systemLocation(const QString &name)
{
    if (!isPortName(name))
        return name;
    // The name check above keeps slashes and dots out of this path. The existence test follows the
    // link, so one whose target is gone counts as absent.
    const QString link = folder() + QLatin1Char('/') + name;
    return QFileInfo::exists(link) ? link : name;
}

} // namespace qtkit
