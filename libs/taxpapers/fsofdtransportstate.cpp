/*
 * Converts the state of unsent documents to and from a map with short or long keys. The same key
 * pairs stand in the writing and the reading method and must stay equal for a map to read back.
 */
#include "taxpapers/fsofdtransportstate.h"

#include "taxpapers/mapreader.h"

namespace fiscal {

namespace {

const auto key = &MapReader::key;

} // namespace

QVariantMap FsOfdTransportState::map(bool longKeys) const
{
    return {{key(longKeys, "odc", "offlineDocsCount"), uint(m_offlineDocsCount)},
            {key(longKeys, "fdn", "firstDocNumber"), uint(m_firstDocNumber)},
            {key(longKeys, "fdd", "firstDocDt"), MapReader::dateTimeText(m_firstDocDt)}};
}

void FsOfdTransportState::read(const QVariantMap &map, bool longKeys)
{
    MapReader reader(map, "fiscal storage transport state");
    // Each limit matches the width of its field: 0xFFFF for the 16-bit count, 0xFFFFFFFF for the
    // 32-bit document number.
    m_offlineDocsCount = quint16(reader.number(key(longKeys, "odc", "offlineDocsCount"), 0xFFFF));
    m_firstDocNumber = quint32(reader.number(key(longKeys, "fdn", "firstDocNumber"), 0xFFFFFFFF));
    m_firstDocDt = reader.dateTime(key(longKeys, "fdd", "firstDocDt"));
    reader.report();
}

bool FsOfdTransportState::operator==(const FsOfdTransportState &other) const
{
    return m_offlineDocsCount == other.m_offlineDocsCount
           && m_firstDocNumber == other.m_firstDocNumber && m_firstDocDt == other.m_firstDocDt;
}

} // namespace fiscal
