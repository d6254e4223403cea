/*
 * Converts 16- and 32-bit unsigned values to and from raw byte arrays, through one template per
 * direction that the public functions instantiate for each width.
 */
#include "protocol/byteorder.h"

#include <QtEndian>

namespace {

template<typename T>
T fromBytes(const QByteArray &bytes, int bigEndian)
{
    // Checked first because the Qt readers take sizeof(T) bytes from a bare pointer and would run
    // past a shorter array.
    if (bytes.size() != int(sizeof(T)))
        return 0;
    return bigEndian != 0 ? qFromBigEndian<T>(bytes.constData())
                          : qFromLittleEndian<T>(bytes.constData());
}

template<typename T>
QByteArray toBytes(T value, int bigEndian)
{
    // Must have its full size before the write: 0x1234 becomes 12 34 for order 1, 34 12 for 0.
    QByteArray bytes(int(sizeof(T)), '\0');
    if (bigEndian == 1)
        qToBigEndian<T>(value, bytes.data());
    else
        qToLittleEndian<T>(value, bytes.data());
    return bytes;
}

} // namespace

quint32 bytesToUInt32(const QByteArray &bytes, int bigEndian)
{
    return fromBytes<quint32>(bytes, bigEndian);
}

quint16 bytesToUInt16(const QByteArray &bytes, int bigEndian)
{
    return fromBytes<quint16>(bytes, bigEndian);
}

QByteArray uint32ToBytes(quint32 value, int bigEndian)
{
    return toBytes<quint32>(value, bigEndian);
}

QByteArray uint16ToBytes(quint16 value, int bigEndian)
{
    return toBytes<quint16>(value, bigEndian);
}
