/*
 * Turns one bus payload into typed fields. parse loads the top-level JSON object, the getters then
 * fetch keys through field, which checks that the key is there and has the right type, and finish
 * reports the outcome. The first failure stays in m_error and makes later reads give empty values,
 * so a caller can read its fields in a row and check once at the end.
 */
#include "relayd/relaydjson.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace bus {

bool RelaydJson::parse(const QByteArray &json, RelaydJson &out, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("not JSON: %1").arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return false;
    }
    // Reached only on success: after a failed parse, out keeps the object and error it had.
    out.m_object = document.object();
    out.m_error.clear();
    return true;
}

QString RelaydJson::timeText(const QDateTime &dateTime)
{
    // Empty text is what time() reads back as no time, so an invalid time survives the round trip.
    if (!dateTime.isValid())
        return QString();
    // With its offset, so that a reader in another zone gets the same instant.
    return dateTime.toOffsetFromUtc(dateTime.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString RelaydJson::text(const QString &key)
{
    return field(key, QJsonValue::String).toString();
}

QString RelaydJson::nonEmptyText(const QString &key)
{
    const QString value = text(key);
    if (isValid() && value.isEmpty())
        fail(QStringLiteral("\"%1\" is empty").arg(key));
    return value;
}

bool RelaydJson::flag(const QString &key)
{
    return field(key, QJsonValue::Bool).toBool();
}

bool RelaydJson::optionalFlag(const QString &key)
{
    // The key is looked up first because flag would record a missing one as an error.
    return m_object.contains(key) && flag(key);
}

QVariantMap RelaydJson::map(const QString &key)
{
    return field(key, QJsonValue::Object).toObject().toVariantMap();
}

QDateTime RelaydJson::time(const QString &key)
{
    const QString value = text(key);
    // Also taken when the read itself failed; the reason is then already recorded.
    if (value.isEmpty())
        return QDateTime();
    const QDateTime dateTime = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!dateTime.isValid()) {
        fail(QStringLiteral("\"%1\" is not an ISO 8601 time").arg(key));
        return QDateTime();
    }
    return dateTime.toLocalTime();
}

bool RelaydJson::finish(QString *error) const
{
    if (error)
        *error = m_error;
    return isValid();
}

QJsonValue RelaydJson::field(const QString &key, QJsonValue::Type type)
{
    if (!isValid())
        return QJsonValue();
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd()) {
        fail(QStringLiteral("\"%1\" is missing").arg(key));
        return QJsonValue();
    }
    if (it->type() != type) {
        fail(QStringLiteral("\"%1\" has the wrong type").arg(key));
        return QJsonValue();
    }
    return *it;
}

void RelaydJson::fail(const QString &reason)
{
    if (isValid())
        m_error = reason;
}

} // namespace bus
