/*
 * Gives tests and stub servers convenient access to a received request's query, credentials and
 * JSON body, working on fields that are already parsed.
 */
#include "support/stubhttprequest.h"

#include <QJsonDocument>
#include <QJsonObject>

bool StubHttpRequest::hasQueryItem(const QString &key) const
{
    return queryKeys().contains(key);
}

QString StubHttpRequest::queryValue(const QString &key) const
{
    for (const auto &item : query) {
        // The first of several equal keys wins. A missing key gives a null string, so hasQueryItem
        // is the way to tell it from an empty value.
        if (item.first == key)
            return item.second;
    }
    return QString();
}

QStringList StubHttpRequest::queryKeys() const
{
    QStringList keys;
    for (const auto &item : query)
        keys << item.first;
    return keys;
}

bool StubHttpRequest::basicCredentials(QString *user, QString *password) const
{
    const QByteArray value = headers.value("authorization");
    if (!value.startsWith("Basic "))
        return false;
    const QString decoded = QString::fromUtf8(QByteArray::fromBase64(value.mid(6).trimmed()));
    // Only the first colon separates, so "ann:a:b" gives user "ann" and password "a:b". Without a
    // colon both outputs are left untouched.
    const int colon = decoded.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    *user = decoded.left(colon);
    *password = decoded.mid(colon + 1);
    return true;
}

QVariantMap StubHttpRequest::json() const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Invalid JSON and a top-level array both end up as an empty map.
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}
