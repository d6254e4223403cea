#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace qtkit {

// Compact JSON text of a variant map: the very text of
// QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact), written
// in one pass. Without the detour through QJsonObject a check or a receipt costs a fraction
// of the time, and that is paid for every sale.
class JsonText
{
public:
    // Names the keys whose values are left out, "***" standing in their place.
    using Masked = bool (*)(const QString &key);

    static QByteArray compact(const QVariantMap &map, Masked masked = nullptr);
};

} // namespace qtkit
