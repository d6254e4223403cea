/*
 * Reads typed values out of a QVariantMap whose value types may vary, and writes dates back as
 * text. Each typed getter asks present() first, then checks the stored type, and on failure notes
 * the key and returns a default instead of stopping. The notes pile up in two lists that are never
 * cleared, so do all reads of a map first and then call hasProblems() or report(). Numbers, stored
 * as such or as text, pass through wholeNumber() as a long double, and the number getters check
 * the range before they cast.
 */
#include "taxpapers/mapreader.h"

#include "taxpapers/moneyrule.h"

#include <QDateTime>
#include <QDebug>

#include <cmath>

namespace fiscal {

namespace {

bool isNumberType(const QVariant &value)
{
    // The cast lets the labels be QMetaType ids, since QVariant::Type has no names for Short,
    // UChar, Long and the like. Bool is left out, so true does not pass as the number 1.
    switch (int(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Numbers arrive as doubles after a trip through JSON; only whole ones count.
bool wholeNumber(const QVariant &value, long double &out)
{
    if (isNumberType(value)) {
        if (value.type() == QVariant::Double) {
            const double d = value.toDouble();
            // 5.0 passes and 5.5 does not. Infinity equals its own floor, so the finite test is
            // needed to keep it out.
            if (!std::isfinite(d) || std::floor(d) != d)
                return false;
            out = d;
            return true;
        }
        // Values above the qint64 maximum would not survive the toLongLong() below.
        if (value.type() == QVariant::ULongLong) {
            out = value.toULongLong();
            return true;
        }
        out = value.toLongLong();
        return true;
    }
    if (value.type() == QVariant::String) {
        bool ok = false;
        const QString text = value.toString().trimmed();
        const qlonglong s = text.toLongLong(&ok);
        if (ok) {
            out = s;
            return true;
        }
        // The signed try comes first so that "-5" works; this one is for text above the qint64
        // maximum, such as "18446744073709551615". Empty text fails both.
        const qulonglong u = text.toULongLong(&ok);
        out = u;
        return ok;
    }
    return false;
}

} // namespace

MapReader::MapReader(const QVariantMap &map, const char *what)
    : m_map(map)
    , m_what(what)
{ }

// Need decides only whether an absent key is noted; the getters note a wrong type even for an
// Optional key. A key that holds an invalid QVariant counts as absent.
bool MapReader::present(const QString &key, Need need)
{
    const auto it = m_map.constFind(key);
    if (it == m_map.constEnd() || !it->isValid()) {
        if (need == Required)
            m_missing << key;
        return false;
    }
    return true;
}

QString MapReader::text(const QString &key, Need need)
{
    if (!present(key, need))
        return QString();
    const QVariant value = m_map.value(key);
    if (value.type() == QVariant::String)
        return value.toString();
    // A number is taken as its text, so 42 gives "42"; a bool, map or list is noted as wrong.
    if (isNumberType(value) || value.type() == QVariant::ByteArray)
        return value.toString();
    wrong(key);
    return QString();
}

bool MapReader::flag(const QString &key, Need need)
{
    if (!present(key, need))
        return false;
    const QVariant value = m_map.value(key);
    if (value.type() == QVariant::Bool)
        return value.toBool();
    long double number = 0;
    // 1 and 1.0 are true, while 2 or -1 is noted as wrong rather than taken as true.
    if (isNumberType(value) && wholeNumber(value, number) && (number == 0 || number == 1))
        return number == 1;
    if (value.type() == QVariant::String) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
    }
    wrong(key);
    return false;
}

quint64 MapReader::numberOr(const QString &key, quint64 max, quint64 fallback, Need need)
{
    if (!present(key, need))
        return fallback;
    long double number = 0;
    // Out of range gives the fallback, not the nearest bound: with max 255, 256 reads as the
    // fallback. Testing before the cast keeps the value from wrapping.
    if (!wholeNumber(m_map.value(key), number) || number < 0 || number > max) {
        wrong(key);
        return fallback;
    }
    return quint64(number);
}

qint64 MapReader::signedNumber(const QString &key, Need need)
{
    if (!present(key, need))
        return 0;
    long double number = 0;
    // The bounds lie just inside the qint64 range, so the cast below cannot overflow.
    if (!wholeNumber(m_map.value(key), number) || number < -9.2e18L || number > 9.2e18L) {
        wrong(key);
        return 0;
    }
    return qint64(number);
}

QDate MapReader::date(const QString &key, Need need)
{
    if (!present(key, need))
        return QDate();
    const QVariant value = m_map.value(key);
    if (value.type() == QVariant::Date)
        return value.toDate();
    if (value.type() == QVariant::String) {
        const QString t = value.toString().trimmed();
        // Empty text means no date and is no problem: dateText() writes an invalid date that way,
        // so it reads back unnoted.
        if (t.isEmpty())
            return QDate();
        // Ten characters hold yyyy-MM-dd, so "2024-03-05T10:20:00" is accepted and its time
        // dropped.
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid())
            return d;
    }
    wrong(key);
    return QDate();
}

QDateTime MapReader::dateTime(const QString &key, Need need)
{
    if (!present(key, need))
        return QDateTime();
    const QVariant value = m_map.value(key);
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    if (value.type() == QVariant::String) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QDateTime();
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            return dt;
    }
    wrong(key);
    return QDateTime();
}

QVariantMap MapReader::map(const QString &key, Need need)
{
    if (!present(key, need))
        return QVariantMap();
    const QVariant value = m_map.value(key);
    if (value.type() == QVariant::Map)
        return value.toMap();
    wrong(key);
    return QVariantMap();
}

QVariantList MapReader::list(const QString &key, Need need)
{
    if (!present(key, need))
        return QVariantList();
    const QVariant value = m_map.value(key);
    if (value.type() == QVariant::List || value.type() == QVariant::StringList)
        return value.toList();
    wrong(key);
    return QVariantList();
}

qtkit::FixNumber MapReader::fixNumber(const QString &key, unsigned scale, Need need)
{
    const qtkit::FixNumber zero(scale, qint64(0));
    if (!present(key, need))
        return zero;
    const QVariant value = m_map.value(key);
    if (value.type() != QVariant::Map) {
        wrong(key);
        return zero;
    }
    // The inner reader's problems are never logged by themselves; any of them marks the outer key
    // as wrong, so the log names a key of the caller's map.
    MapReader inner(value.toMap(), m_what);
    const quint64 innerScale = inner.number(QStringLiteral("scale"), 1000000000, Optional);
    const qint64 minor = inner.signedNumber(QStringLiteral("value"));
    if (inner.hasProblems()) {
        wrong(key);
        return zero;
    }
    // A scale that is absent or 0 means the value is already at the target scale. Otherwise it is
    // converted: value 1500 at scale 1000 becomes 150 at scale 100.
    return MoneyRule::toScale(qtkit::FixNumber(innerScale ? unsigned(innerScale) : scale, minor),
                              scale);
}

// Missing keys come first, then wrong ones, each group in the order of reading.
QStringList MapReader::problems() const
{
    QStringList result;
    for (const QString &key : m_missing)
        result << key + QStringLiteral(" (missing)");
    for (const QString &key : m_wrong)
        result << key + QStringLiteral(" (wrong type)");
    return result;
}

void MapReader::report() const
{
    if (hasProblems())
        qWarning().noquote() << m_what << "map read with defaults for:"
                             << problems().join(QLatin1String(", "));
}

QString MapReader::dateTimeText(const QDateTime &dt)
{
    // The format is spelled out so that neither milliseconds nor a zone suffix is written.
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QString MapReader::dateText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

} // namespace fiscal
