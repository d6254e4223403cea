#include "settings/webgateconfig.h"

#include "settings/profileowner.h"

#include <QFileInfo>

namespace {
const char *const FilePath = "%1/TELVO/.config/portico.conf";
const QString Group = QStringLiteral("LISTENER");
const QString PortKey = QStringLiteral("port");
constexpr uint DefaultPort = 8088;
} // namespace

WebgateConfig::WebgateConfig()
    : qtkit::InitConfig(QString::fromLatin1(FilePath), false)
{ }

quint16 WebgateConfig::port() const
{
    return quint16(value(Group, PortKey, DefaultPort).toUInt());
}

bool WebgateConfig::setPort(quint16 port)
{
    return setValue(Group, PortKey, uint(port));
}

bool WebgateConfig::portKnown() const
{
    const QFileInfo file(filePath());
    // Another account cannot tell a file missing from one in a folder closed to it.
    return file.exists() ? file.isReadable() : !ProfileOwner::belongsToAnother();
}
