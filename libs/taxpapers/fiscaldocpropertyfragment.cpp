/*
 * Converts one numbered piece of a stream between its fields and a parameter map. setMap fills the
 * fields even from a bad map and records the failure in m_readable, so isValid has to be asked
 * before the data is used.
 */
#include "taxpapers/fiscaldocpropertyfragment.h"

#include "taxpapers/mapreader.h"

#include <QDebug>

namespace fiscal {

namespace {

const QString FlagsKey = QStringLiteral("flags");
const QString CountKey = QStringLiteral("cnt");
const QString NumberKey = QStringLiteral("num");
const QString DataKey = QStringLiteral("data");

} // namespace

FiscalDocPropertyFragment::FiscalDocPropertyFragment(const QVariantMap &map)
{
    setMap(map);
}

FiscalDocPropertyFragment::FiscalDocPropertyFragment(quint8 count, quint8 number,
                                                     const QByteArray &data)
    : m_count(count)
    , m_number(number)
    , m_data(data)
{ }

bool FiscalDocPropertyFragment::isValid() const
{
    // Numbers start at 0: with a count of 3, number 2 is the last one accepted.
    return m_readable && m_count > 0 && m_number < m_count && !m_data.isEmpty();
}

void FiscalDocPropertyFragment::setMap(const QVariantMap &map)
{
    MapReader reader(map, "fiscal tag fragment");
    // Missing flags are no problem for the reader, unlike a missing count or number.
    m_flags = quint8(reader.number(FlagsKey, 0xFF, MapReader::Optional));
    m_count = quint8(reader.number(CountKey, 0xFF));
    m_number = quint8(reader.number(NumberKey, 0xFF));
    reader.report();
    const QVariant data = reader.raw(DataKey);
    // Text is refused even though QVariant could convert it to bytes.
    const bool hasBytes = data.type() == QVariant::ByteArray;
    if (!hasBytes)
        qWarning() << "fiscal tag fragment without data bytes";
    m_data = hasBytes ? data.toByteArray() : QByteArray();
    m_readable = hasBytes && !reader.hasProblems();
}

QVariantMap FiscalDocPropertyFragment::toMap() const
{
    return {{FlagsKey, uint(m_flags)},
            {CountKey, uint(m_count)},
            {NumberKey, uint(m_number)},
            {DataKey, m_data}};
}

bool FiscalDocPropertyFragment::operator==(const FiscalDocPropertyFragment &other) const
{
    // m_readable is left out, so equality says nothing about validity.
    return m_flags == other.m_flags && m_count == other.m_count && m_number == other.m_number
           && m_data == other.m_data;
}

} // namespace fiscal
