/*
 * Converts the fiscal storage status to and from nested maps, and to a flat map made for display.
 * One flag picks short or long keys and is passed down to the life time and transport state, so a
 * map never mixes the two styles. The flat map is one-way: it leaves out several fields and has no
 * reader here.
 */
#include "taxpapers/fsstatus.h"

#include "taxpapers/mapreader.h"

namespace fiscal {

const QString FsStatus::OBJECT_NAME = QStringLiteral("zunder.fsStatus");

namespace {

// Lets the key pairs below be written briefly; the first argument selects the long key.
const auto key = &MapReader::key;

} // namespace

// The key pairs here must match those in the reading method, or a written status would not read
// back.
QVariantMap FsStatus::map(bool longKeys) const
{
    return {
            {key(longKeys, "fn", "fsNumber"), m_fsNumber},
            {key(longKeys, "fv", "fsVersion"), m_fsVersion},
            {key(longKeys, "rel", "isRelease"), m_isRelease},
            {key(longKeys, "fisc", "fiscalized"), m_fiscalized},
            {key(longKeys, "cl", "closed"), m_closed},
            {key(longKeys, "hdd", "hasDocumentData"), m_hasDocumentData},
            {key(longKeys, "co", "cycleIsOpen"), m_cycleIsOpen},
            {key(longKeys, "ldn", "lastDocNumber"), uint(m_lastDocNumber)},
            {key(longKeys, "ldd", "lastDocDt"), MapReader::dateTimeText(m_lastDocDt)},
            {key(longKeys, "w", "warnings"), uint(m_warnings)},
            {key(longKeys, "lt", "lifeTime"),
             longKeys ? m_lifeTime.toBeautyMap() : m_lifeTime.toMap()},
            {key(longKeys, "ts", "transportState"),
             longKeys ? m_transportState.toBeautyMap() : m_transportState.toMap()},
    };
}

// Assigns every field, so nothing of the previous status survives, whichever keys the map holds.
void FsStatus::read(const QVariantMap &map, bool longKeys)
{
    MapReader reader(map, "fiscal storage status");
    m_fsNumber = reader.text(key(longKeys, "fn", "fsNumber"));
    m_fsVersion = reader.text(key(longKeys, "fv", "fsVersion"));
    m_isRelease = reader.flag(key(longKeys, "rel", "isRelease"));
    m_fiscalized = reader.flag(key(longKeys, "fisc", "fiscalized"));
    m_closed = reader.flag(key(longKeys, "cl", "closed"));
    m_hasDocumentData = reader.flag(key(longKeys, "hdd", "hasDocumentData"));
    m_cycleIsOpen = reader.flag(key(longKeys, "co", "cycleIsOpen"));
    m_lastDocNumber = quint32(reader.number(key(longKeys, "ldn", "lastDocNumber"), 0xFFFFFFFF));
    m_lastDocDt = reader.dateTime(key(longKeys, "ldd", "lastDocDt"));
    m_warnings = quint8(reader.number(key(longKeys, "w", "warnings"), 0xFF));
    // Both nested maps are taken out before the report, so it covers these two lookups as well;
    // what is inside them is read and reported by their own classes.
    const QVariantMap lifeTime = reader.map(key(longKeys, "lt", "lifeTime"));
    const QVariantMap transport = reader.map(key(longKeys, "ts", "transportState"));
    reader.report();
    m_lifeTime = FsLifeTimeData();
    m_transportState = FsOfdTransportState();
    // The nested objects must be read with the style they were written in, since their short and
    // long keys differ.
    if (longKeys) {
        m_lifeTime.setBeautyMap(lifeTime);
        m_transportState.setBeautyMap(transport);
    } else {
        m_lifeTime.setMap(lifeTime);
        m_transportState.setMap(transport);
    }
}

// Numbers go out as text, and the nested objects contribute only the count of unsent documents and
// the expiry date.
QVariantMap FsStatus::toWorld() const
{
    // Closed is tested first because it outranks fiscalized: a storage with both flags set shows
    // as "Closed".
    const QString phase = m_closed ? QStringLiteral("Closed")
                                   : (m_fiscalized ? QStringLiteral("Fiscalized")
                                                   : QStringLiteral("Not fiscalized"));
    return {{QStringLiteral("fsNumber"), m_fsNumber},
            {QStringLiteral("fsVersion"), m_fsVersion},
            {QStringLiteral("phase"), phase},
            {QStringLiteral("lastDocNumber"), QString::number(m_lastDocNumber)},
            {QStringLiteral("lastDocDt"), MapReader::dateTimeText(m_lastDocDt)},
            {QStringLiteral("offlineDocsCount"),
             QString::number(m_transportState.offlineDocsCount())},
            {QStringLiteral("expirationDt"), MapReader::dateText(m_lifeTime.expirationDt())}};
}

// Compares the nested objects through their own operators, so a field added to them must be added
// there to count here.
bool FsStatus::operator==(const FsStatus &other) const
{
    return m_fsNumber == other.m_fsNumber && m_fsVersion == other.m_fsVersion
           && m_isRelease == other.m_isRelease && m_fiscalized == other.m_fiscalized
           && m_closed == other.m_closed && m_hasDocumentData == other.m_hasDocumentData
           && m_cycleIsOpen == other.m_cycleIsOpen && m_lastDocNumber == other.m_lastDocNumber
           && m_lastDocDt == other.m_lastDocDt && m_warnings == other.m_warnings
           && m_lifeTime == other.m_lifeTime && m_transportState == other.m_transportState;
}

} // namespace fiscal
