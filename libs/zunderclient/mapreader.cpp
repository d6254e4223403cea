/*
 * Turns loosely typed map values into the types a caller expects, without turning text into
 * numbers or the reverse. Each typed getter looks its key up through find(), checks the stored
 * QMetaType and returns either the value or a fallback, while the names of failing keys collect in
 * two lists. report() reads those lists, so it belongs after the last getter. The reader holds a
 * reference to the map, which has to outlive it.
 */
#include "zunderclient/mapreader.h"

#include <QDateTime>
#include <QDebug>

#include <cmath>
#include <limits>

namespace core {

namespace {

// The stored type is compared instead of calling canConvert(), because a QVariant number converts
// to text as well and 5 would pass as "5".
bool isText(const QVariant &value)
{
    return value.userType() == QMetaType::QString;
}

// Numbers as JSON and our own maps carry them; anything else is not a number.
bool toSigned(const QVariant &value, qint64 &out, bool &negative, quint64 &magnitude)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out = value.toLongLong();
        negative = out < 0;
        // Negating in quint64 also covers the smallest qint64, whose positive counterpart does not
        // fit a qint64: -5 gives 5, and -2^63 gives 2^63.
        magnitude = negative ? quint64(0) - quint64(out) : quint64(out);
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        magnitude = value.toULongLong();
        negative = false;
        // Above 2^63 - 1 out is capped, so a caller that wants the signed value has to look at
        // magnitude as well; signedNumber() does this.
        out = magnitude > quint64(std::numeric_limits<qint64>::max())
                      ? std::numeric_limits<qint64>::max()
                      : qint64(magnitude);
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole number may arrive as a double: 3.0 passes as 3, while 3.5, NaN and infinity are
        // refused. The range test comes before the cast, since converting a double outside qint64
        // is undefined behaviour.
        const double d = value.toDouble();
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9223372036854775808.0)
            return false;
        out = qint64(d);
        negative = out < 0;
        magnitude = negative ? quint64(0) - quint64(out) : quint64(out);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

MapReader::MapReader(const QVariantMap &map, const char *what)
    : m_map(map)
    , m_what(what)
{ }

// The returned pointer points into the caller's map and is valid while that map is unchanged. Null
// covers both kinds of absence, and an Optional key leaves no trace in m_missing.
const QVariant *MapReader::find(const QString &key, Presence presence)
{
    const auto it = m_map.constFind(key);
    if (it == m_map.constEnd()) {
        if (presence == Required)
            m_missing << key;
        return nullptr;
    }
    return &it.value();
}

QString MapReader::text(const QString &key, const QString &defaultValue, Presence presence)
{
    const QVariant *value = find(key, presence);
    if (!value)
        return defaultValue;
    if (!isText(*value)) {
        markBad(key);
        return defaultValue;
    }
    return value->toString();
}

quint64 MapReader::unsignedNumber(const QString &key, quint64 max, quint64 defaultValue,
                                  Presence presence)
{
    const QVariant *value = find(key, presence);
    if (!value)
        return defaultValue;
    qint64 number = 0;
    bool negative = false;
    quint64 magnitude = 0;
    // With max 255, 255 is returned, while 256 and -1 mark the key bad and give defaultValue,
    // which is itself not checked against max.
    if (!toSigned(*value, number, negative, magnitude) || negative || magnitude > max) {
        markBad(key);
        return defaultValue;
    }
    return magnitude;
}

qint64 MapReader::signedNumber(const QString &key, qint64 defaultValue, Presence presence)
{
    const QVariant *value = find(key, presence);
    if (!value)
        return defaultValue;
    qint64 number = 0;
    bool negative = false;
    quint64 magnitude = 0;
    if (!toSigned(*value, number, negative, magnitude)
        || (!negative && magnitude > quint64(std::numeric_limits<qint64>::max()))) {
        markBad(key);
        return defaultValue;
    }
    return number;
}

bool MapReader::boolean(const QString &key, bool defaultValue, Presence presence)
{
    const QVariant *value = find(key, presence);
    if (!value)
        return defaultValue;
    if (value->userType() != QMetaType::Bool) {
        markBad(key);
        return defaultValue;
    }
    return value->toBool();
}

QVariantMap MapReader::map(const QString &key, Presence presence)
{
    const QVariant *value = find(key, presence);
    if (!value)
        return QVariantMap();
    if (value->userType() != QMetaType::QVariantMap) {
        markBad(key);
        return QVariantMap();
    }
    return value->toMap();
}

QVariantList MapReader::list(const QString &key, Presence presence)
{
    const QVariant *value = find(key, presence);
    if (!value)
        return QVariantList();
    if (value->userType() != QMetaType::QVariantList) {
        markBad(key);
        return QVariantList();
    }
    return value->toList();
}

QDateTime MapReader::rfc2822DateTime(const QString &key, Presence presence)
{
    const QVariant *value = find(key, presence);
    if (!value)
        return QDateTime();
    if (!isText(*value)) {
        markBad(key);
        return QDateTime();
    }
    const QString text = value->toString();
    // Returns before parsing, because an empty text would parse to an invalid date-time and be
    // marked bad.
    if (text.isEmpty())
        return QDateTime();
    const QDateTime dt = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!dt.isValid())
        markBad(key);
    return dt;
}

bool MapReader::report() const
{
    if (isClean())
        return true;
    auto warning = qWarning().noquote().nospace();
    warning << m_what << ": map not usable as it is;";
    if (!m_missing.isEmpty())
        warning << " missing " << m_missing.join(QLatin1String(", ")) << ';';
    if (!m_bad.isEmpty())
        warning << " bad value under " << m_bad.join(QLatin1String(", ")) << ';';
    warning << " defaults used";
    return false;
}

} // namespace core
