#pragma once

#include <QtGlobal>

#include <array>

// CRC-8 of the register link: polynomial 0x31, initial value 0xFF, no reflection and
// no final XOR.
class Crc8
{
public:
    Crc8();

    // The table and the bitwise form give the same value; an empty run gives 0xFF.
    quint8 calculate(const char *data, int size, bool useTable = true) const;

private:
    std::array<quint8, 256> m_table;
};
