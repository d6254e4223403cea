#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace bus {

// Reads the fields of one bus payload. Each key is required with its JSON type; the
// first missing or mistyped key is remembered and later reads give empty values.
class RelaydJson
{
public:
    // False, with the reason in error, when json is not one JSON object.
    static bool parse(const QByteArray &json, RelaydJson &out, QString *error);
    static QString timeText(const QDateTime &dateTime);

    QString text(const QString &key);
    QString nonEmptyText(const QString &key);
    bool flag(const QString &key);
    // False when the key is missing; when it is there it must be a flag.
    bool optionalFlag(const QString &key);
    QVariantMap map(const QString &key);
    // Empty text stands for "no time"; anything else must be ISO 8601.
    QDateTime time(const QString &key);

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Reports the outcome the way fromJson of the value types does.
    bool finish(QString *error) const;

private:
    QJsonValue field(const QString &key, QJsonValue::Type type);
    void fail(const QString &reason);

    QJsonObject m_object;
    QString m_error;
};

} // namespace bus
