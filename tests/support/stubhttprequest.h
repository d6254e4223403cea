#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One HTTP request as a stub server received it.
struct StubHttpRequest
{
    QByteArray method;
    QString path;
    // Decoded, in the order the request gave them.
    QList<QPair<QString, QString>> query;
    // Names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;

    bool hasQueryItem(const QString &key) const;
    QString queryValue(const QString &key) const;
    QStringList queryKeys() const;
    // User and password of a Basic authorization header; false when it has none.
    bool basicCredentials(QString *user, QString *password) const;
    // The body as a JSON object; empty when it is not one.
    QVariantMap json() const;
};
