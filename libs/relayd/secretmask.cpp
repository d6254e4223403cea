/*
 * Masks values by the key they stand under, working on copies. The two maskSecrets overloads call
 * each other, so maps within lists and lists within maps are reached at any depth.
 */
#include "relayd/secretmask.h"

#include "qtkit/jsontext.h"

#include <QVariantList>

namespace bus {

bool isSecretKey(const QString &key)
{
    static const QLatin1String parts[] = {QLatin1String("pass"), QLatin1String("psw"),
                                          QLatin1String("pwd"), QLatin1String("secret")};
    for (const QLatin1String &part : parts) {
        // Matches anywhere in the key and in any case, so "userPassword" is secret, and "compass"
        // too.
        if (key.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QVariant maskSecrets(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        // A hash comes back as a map.
        return maskSecrets(value.toMap());
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &item : list)
            item = maskSecrets(item);
        return list;
    }
    default:
        // A value alone has no key to judge it by; the map overload decides about it.
        return value;
    }
}

QVariantMap maskSecrets(const QVariantMap &map)
{
    QVariantMap masked = map;
    for (auto it = masked.begin(); it != masked.end(); ++it)
        *it = isSecretKey(it.key()) ? QVariant(QStringLiteral("***")) : maskSecrets(*it);
    return masked;
}

QString maskedText(const QVariantMap &map)
{
    return QString::fromUtf8(qtkit::JsonText::compact(map, isSecretKey));
}

} // namespace bus
