/*
 * Merges a fiscal server's account and one endpoint into a copy of the settings map, leaving the
 * caller's map as it was.
 */
#include "support/remoteserversettings.h"

const QString RemoteServerSettings::OBJECT_NAME = QStringLiteral("settings.zunder");

QVariantMap RemoteServerSettings::applyTo(QVariantMap content) const
{
    content.insert(QStringLiteral("fsClientId"), clientId);
    content.insert(QStringLiteral("remoteCashier"), cashier);
    content.insert(QStringLiteral("remoteCashierPsw"), password);
    content.insert(QStringLiteral("remoteInn"), inn);
    const QString prefix = endpoint == Local ? QStringLiteral("local") : QStringLiteral("global");
    // The nested map is replaced whole: a Local endpoint writes localIP, localHttps and localPort,
    // and an earlier globalIP goes. The Https key holds the scheme's text, not a flag.
    content.insert(QStringLiteral("fsSettings"),
                   QVariantMap {{prefix + QStringLiteral("IP"), host},
                                {prefix + QStringLiteral("Https"), scheme},
                                {prefix + QStringLiteral("Port"), port}});
    return content;
}
