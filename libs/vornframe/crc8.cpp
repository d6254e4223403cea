/*
 * Computes a checksum by folding each byte into the running value and shifting that by eight bits,
 * either bit by bit or through a table of all 256 results that the constructor builds.
 */
#include "vornframe/crc8.h"

namespace {

constexpr quint8 Polynomial = 0x31;
constexpr quint8 InitialValue = 0xFF;

quint8 shiftByte(quint8 crc)
{
    // For 0x01 the bit reaches 0x80 after seven shifts, and the eighth gives 0x31.
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x80) ? quint8((crc << 1) ^ Polynomial) : quint8(crc << 1);
    return crc;
}

} // namespace

Crc8::Crc8()
{
    for (int i = 0; i < int(m_table.size()); ++i)
        m_table[size_t(i)] = shiftByte(quint8(i));
}

quint8 Crc8::calculate(const char *data, int size, bool useTable) const
{
    quint8 crc = InitialValue;
    for (int i = 0; i < size; ++i) {
        const quint8 index = crc ^ quint8(data[i]);
        crc = useTable ? m_table[index] : shiftByte(index);
    }
    return crc;
}
