/*
 * Converts the storage's life time data to and from a map. Writing and reading share one body for
 * both key styles, so a new field needs the same key pair in both, and a line in the comparison.
 */
#include "taxpapers/fslifetimedata.h"

#include "taxpapers/mapreader.h"

namespace fiscal {

namespace {

const auto key = &MapReader::key;

} // namespace

QVariantMap FsLifeTimeData::map(bool longKeys) const
{
    return {{key(longKeys, "av", "availableRegistrations"), uint(m_availableRegistrations)},
            {key(longKeys, "cr", "completedRegistrations"), uint(m_completedRegistrations)},
            {key(longKeys, "exp", "expirationDt"), MapReader::dateText(m_expirationDt)}};
}

void FsLifeTimeData::read(const QVariantMap &map, bool longKeys)
{
    MapReader reader(map, "fiscal storage life time");
    // The limit 0xFF is the largest number the quint8 field holds, so it must change together with
    // the field's type.
    m_availableRegistrations
            = quint8(reader.number(key(longKeys, "av", "availableRegistrations"), 0xFF));
    m_completedRegistrations
            = quint8(reader.number(key(longKeys, "cr", "completedRegistrations"), 0xFF));
    m_expirationDt = reader.date(key(longKeys, "exp", "expirationDt"));
    reader.report();
}

bool FsLifeTimeData::operator==(const FsLifeTimeData &other) const
{
    return m_availableRegistrations == other.m_availableRegistrations
           && m_completedRegistrations == other.m_completedRegistrations
           && m_expirationDt == other.m_expirationDt;
}

} // namespace fiscal
