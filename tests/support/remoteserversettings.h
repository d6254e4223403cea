#pragma once

#include <QString>
#include <QVariantMap>

// What the configurator's fiscal-server pages write into the bus object
// "settings.zunder": the remote fiscal server's account and one endpoint.
struct RemoteServerSettings
{
    enum Endpoint { Local, Global };

    Endpoint endpoint = Local;
    QString scheme; // "http" or "https"
    QString host;
    quint16 port = 0;
    QString clientId;
    QString cashier;
    QString password;
    QString inn;

    static const QString OBJECT_NAME;

    // content with the account and this endpoint in place of any earlier endpoints; the
    // other keys stay as they were.
    QVariantMap applyTo(QVariantMap content) const;
};
