/*
 * Builds tag blocks for the register and parses prefixless ones back; both use the same 4-byte
 * little-endian header.
 */
#include "protocol/frtlv.h"

#include "protocol/byteorder.h"

#include <limits>

namespace {

constexpr int LittleEndian = 0;
constexpr int EntryHeaderSize = 4;

} // namespace

QByteArray FrTlv::build(quint16 tag, const QByteArray &value, bool nested)
{
    if (value.size() > std::numeric_limits<quint16>::max())
        return QByteArray();
    QByteArray block;
    // The explicit length is needed: the prefix begins with a zero byte, which would end a C
    // string at once.
    if (!nested)
        block.append("\x00\x01\x00", 3);
    block.append(uint16ToBytes(tag, LittleEndian));
    block.append(uint16ToBytes(quint16(value.size()), LittleEndian));
    block.append(value);
    return block;
}

FrTlv FrTlv::parse(const QByteArray &block)
{
    FrTlv tlv;
    if (block.size() <= EntryHeaderSize)
        return tlv;
    tlv.m_tag = bytesToUInt16(block.left(2), LittleEndian);
    const quint16 length = bytesToUInt16(block.mid(2, 2), LittleEndian);
    // Length 3 fits a 7-byte block; on a mismatch the tag is kept without a value.
    if (quint16(length + EntryHeaderSize) == quint16(block.size()))
        tlv.m_value = block.mid(EntryHeaderSize);
    return tlv;
}
