/*
 * Gives a bus object its uid, its JSON form and its log text. toJson and fromJson use the same
 * keys, so an object written by one can be read by the other, provided it has a name and a uid.
 * The log text follows the object's own logged flag, which decides whether its content appears at
 * all.
 */
#include "relayd/relaydobject.h"

#include "relayd/loglinetext.h"
#include "relayd/relaydjson.h"
#include "relayd/secretmask.h"

#include "qtkit/jsontext.h"

#include <QUuid>

namespace bus {

// Each call replaces the uid with a new random one, so a caller that needs the earlier value must
// keep it.
QString RelaydObject::genUid()
{
    m_uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m_uid;
}

QByteArray RelaydObject::toJson() const
{
    return qtkit::JsonText::compact({
            {QStringLiteral("name"), m_name},
            {QStringLiteral("content"), m_content},
            {QStringLiteral("uid"), m_uid},
            {QStringLiteral("time"), RelaydJson::timeText(m_dateTime)},
            {QStringLiteral("publisher"), m_publisher},
            {QStringLiteral("permanent"), m_permanent},
            {QStringLiteral("stored"), m_stored},
            {QStringLiteral("logged"), m_logged},
    });
}

bool RelaydObject::fromJson(const QByteArray &json, RelaydObject &out, QString *error)
{
    RelaydJson fields;
    if (!RelaydJson::parse(json, fields, error))
        return false;
    // Fields are collected in a local object, so that out stays unchanged when one of them is bad.
    // An empty name or uid fails the read, while an empty publisher passes and an empty time gives
    // an invalid QDateTime.
    RelaydObject object;
    object.m_name = fields.nonEmptyText(QStringLiteral("name"));
    object.m_content = fields.map(QStringLiteral("content"));
    object.m_uid = fields.nonEmptyText(QStringLiteral("uid"));
    object.m_dateTime = fields.time(QStringLiteral("time"));
    object.m_publisher = fields.text(QStringLiteral("publisher"));
    object.m_permanent = fields.flag(QStringLiteral("permanent"));
    object.m_stored = fields.flag(QStringLiteral("stored"));
    object.m_logged = fields.flag(QStringLiteral("logged"));
    if (!fields.finish(error))
        return false;
    out = object;
    return true;
}

// The uid and time count too, so the same content published twice under new uids compares unequal.
// Times compare as instants: 12:00 at +02:00 equals 10:00 UTC.
bool RelaydObject::operator==(const RelaydObject &other) const
{
    return m_name == other.m_name && m_content == other.m_content && m_uid == other.m_uid
           && m_dateTime == other.m_dateTime && m_publisher == other.m_publisher
           && m_permanent == other.m_permanent && m_stored == other.m_stored
           && m_logged == other.m_logged;
}

QDebug operator<<(QDebug dbg, const RelaydObject &object)
{
    QString text = QStringLiteral("RelaydObject(") + object.name() + QStringLiteral(", from ")
                   + object.publisher() + QStringLiteral(", uid ") + object.uid();
    if (object.isStored())
        text += QStringLiteral(", stored");
    if (object.isPermanent())
        text += QStringLiteral(", permanent");
    // Content goes through maskedText when the object may be logged; otherwise the words "not
    // logged" replace it, as in "RelaydObject(rates, from desk, uid u1, stored, content not
    // logged)".
    text += QStringLiteral(", content ")
            + (object.isLogged() ? maskedText(object.content()) : QStringLiteral("not logged"))
            + QLatin1Char(')');
    // Restores the caller's spacing and quoting settings, which the next line changes.
    QDebugStateSaver saver(dbg);
    dbg.nospace().noquote() << logLineText(text);
    return dbg;
}

} // namespace bus
