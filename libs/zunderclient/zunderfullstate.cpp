/*
 * Turns the register's state into a key-value map and back. toMap starts from the registration
 * data's map and adds the state's own keys; setMap reads one map twice, through a MapReader for
 * the state's keys and through RegData for the registration ones. setMap fills the fields as it
 * goes, so after a false result the earlier values are gone, and a caller that needs them must
 * keep a copy.
 */
#include "zunderclient/zunderfullstate.h"

#include "taxpapers/mapreader.h"
#include "taxpapers/regdata.h"

#include <QDebug>

namespace core {

namespace {
const QString KEY_DT = QStringLiteral("dt");
const QString KEY_CYCLE = QStringLiteral("cycleNumber");
const QString KEY_CYCLE_OPENED = QStringLiteral("cycleOpened");
const QString KEY_CYCLE_CLOSED = QStringLiteral("cycleClosed");
const QString KEY_LAST_CHECK = QStringLiteral("lastCheckNumber");
const QString KEY_CASH = QStringLiteral("cash");
const QString KEY_FS_STATUS = QStringLiteral("fsStatus");

// The RFC 2822 form holds whole seconds: a date-time with milliseconds does not compare equal
// after a round trip.
QString rfc2822Text(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(Qt::RFC2822Date) : QString();
}

// An empty text is "no date-time"; a text that is not RFC 2822 is a bad value.
QDateTime readRfc2822(fiscal::MapReader &reader, const QString &key, fiscal::MapReader::Need need,
                      QStringList &bad)
{
    const QString text = reader.text(key, need).trimmed();
    if (text.isEmpty())
        return QDateTime();
    const QDateTime dt = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!dt.isValid())
        bad << key;
    return dt;
}
} // namespace

QVariantMap ZunderFullState::toMap() const
{
    fiscal::RegData regData;
    regData.setRegNumeber(m_regNumber);
    regData.setCashBoxSerial(m_serial);
    regData.setVersion(m_cashboxVersion);

    // The registration map comes first: insert replaces an equal key, so the state's own values
    // win.
    QVariantMap map = regData.toBeutyMap();
    map.insert(KEY_FS_STATUS, m_fsStatus.toMap());
    map.insert(KEY_DT, rfc2822Text(m_dt));
    map.insert(KEY_CYCLE, int(m_cycle));
    if (!m_cycleOpened.isNull())
        map.insert(KEY_CYCLE_OPENED, rfc2822Text(m_cycleOpened));
    if (!m_cycleClosed.isNull())
        map.insert(KEY_CYCLE_CLOSED, rfc2822Text(m_cycleClosed));
    map.insert(KEY_LAST_CHECK, int(m_lastCheckNumber));
    map.insert(KEY_CASH, m_cash.value());
    return map;
}

bool ZunderFullState::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "full state");
    QStringList badDates;
    m_dt = readRfc2822(reader, KEY_DT, fiscal::MapReader::Required, badDates);
    // 65535 is the most a quint16 holds; the cast would turn 65536 into 0.
    m_cycle = quint16(reader.number(KEY_CYCLE, 0xFFFF));
    m_cycleOpened = readRfc2822(reader, KEY_CYCLE_OPENED, fiscal::MapReader::Optional, badDates);
    m_cycleClosed = readRfc2822(reader, KEY_CYCLE_CLOSED, fiscal::MapReader::Optional, badDates);
    m_lastCheckNumber = quint16(reader.number(KEY_LAST_CHECK, 0xFFFF));
    m_cash = qtkit::FixNumber(MONEY_SCALE, reader.signedNumber(KEY_CASH));
    // A missing status is reported here once, not once more for each of its keys.
    const QVariantMap fsStatus = reader.map(KEY_FS_STATUS);
    // Reset first, so that an object read into again does not keep its earlier status when the map
    // brings none.
    m_fsStatus = fiscal::FsStatus();
    if (!fsStatus.isEmpty())
        m_fsStatus.setMap(fsStatus);
    reader.report();
    if (!badDates.isEmpty())
        qWarning().noquote() << "full state map read without the date-times of"
                             << badDates.join(QLatin1String(", "));

    // The registration data's own reader logs what it misses.
    fiscal::RegData regData;
    regData.setBeutyMap(map);
    // Trimmed, so a number of blanks alone becomes empty, which means not registered.
    m_regNumber = regData.regNumeber().trimmed();
    m_serial = regData.cashBoxSerial();
    m_cashboxVersion = regData.version();
    // Only the state's own keys decide: problems inside the status or the registration data leave
    // the result as it is.
    return !reader.hasProblems() && badDates.isEmpty();
}

bool ZunderFullState::operator==(const ZunderFullState &other) const
{
    // QDateTime compares moments, not texts: 12:00 at +03:00 equals 09:00 UTC.
    return m_dt == other.m_dt && m_serial == other.m_serial
           && m_cashboxVersion == other.m_cashboxVersion && m_regNumber == other.m_regNumber
           && m_fsStatus == other.m_fsStatus && m_cycle == other.m_cycle
           && m_cycleOpened == other.m_cycleOpened && m_cycleClosed == other.m_cycleClosed
           && m_lastCheckNumber == other.m_lastCheckNumber && m_cash == other.m_cash;
}

} // namespace core
