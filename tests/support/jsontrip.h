#pragma once

#include <QJsonDocument>
#include <QVariantMap>

// A map as it looks after a trip over the bus or to the remote server: JSON types only,
// numbers as doubles, dates and bytes as the sender wrote them.
inline QVariantMap throughJson(const QVariantMap &map)
{
    return QJsonDocument::fromVariant(map).toVariant().toMap();
}
