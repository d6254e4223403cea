/*
 * Stores a local date and time cut to whole seconds, and converts it to and from an unsigned
 * 32-bit count of seconds without a time zone shift. Both setters end in setDateTime, which does
 * the cutting and the range check and leaves the old value alone on refusal.
 */
#include "taxpapers/fiscaldocpropertydatetime.h"

#include "taxpapers/mapreader.h"

#include <QtEndian>

namespace fiscal {

namespace {

// Relabels the clock reading as UTC: 00:01:00 on 1 January 1970 gives 60 in whatever zone the
// machine runs.
qint64 utcSeconds(const QDateTime &wallClock)
{
    return QDateTime(wallClock.date(), wallClock.time(), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

FiscalDocPropertyDateTime::FiscalDocPropertyDateTime(
        const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
{ }

QVariant FiscalDocPropertyDateTime::value() const
{
    return m_dateTime.isValid() ? QVariant(m_dateTime) : QVariant();
}

bool FiscalDocPropertyDateTime::setValue(const QVariant &value)
{
    const QString key = QStringLiteral("v");
    // A one-entry map lets the value go through MapReader's parsing and checks.
    MapReader reader({{key, value}}, "property");
    const QDateTime dateTime = reader.dateTime(key);
    return !reader.hasProblems() && setDateTime(dateTime);
}

bool FiscalDocPropertyDateTime::setDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return false;
    const QTime time = dateTime.time();
    // Milliseconds have no place in the four bytes; dropping them here keeps the stored value
    // equal to what is read back.
    const QDateTime wallClock(dateTime.date(), QTime(time.hour(), time.minute(), time.second()));
    const qint64 seconds = utcSeconds(wallClock);
    // Four unsigned bytes reach from 1970 to early 2106.
    if (seconds < 0 || seconds > 0xFFFFFFFFLL)
        return false;
    m_dateTime = wallClock;
    return true;
}

QString FiscalDocPropertyDateTime::valueText() const
{
    return m_dateTime.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QByteArray FiscalDocPropertyDateTime::valueBytes() const
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(m_dateTime.isValid() ? quint32(utcSeconds(m_dateTime)) : 0,
                             bytes.data());
    return bytes;
}

bool FiscalDocPropertyDateTime::setValueBytes(const QByteArray &bytes)
{
    if (bytes.size() != 4)
        return false;
    // Decoded as UTC, then rebuilt from its date and time digits as local time, which undoes
    // utcSeconds.
    const QDateTime utc
            = QDateTime::fromSecsSinceEpoch(qFromLittleEndian<quint32>(bytes.constData()), Qt::UTC);
    return setDateTime(QDateTime(utc.date(), utc.time()));
}

PFiscalDocProperty FiscalDocPropertyDateTime::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyDateTime(*this));
}

QVariant FiscalDocPropertyDateTime::mapValue() const
{
    return MapReader::dateTimeText(m_dateTime);
}

} // namespace fiscal
