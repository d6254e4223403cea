#pragma once

#include <QByteArray>

// Byte order argument: 1 is big-endian, 0 little-endian. The readers take any non-zero
// value for big-endian and give 0 unless the array has exactly the value's size; the
// writers take only 1 for big-endian.
quint32 bytesToUInt32(const QByteArray &bytes, int bigEndian);
quint16 bytesToUInt16(const QByteArray &bytes, int bigEndian);
QByteArray uint32ToBytes(quint32 value, int bigEndian);
QByteArray uint16ToBytes(quint16 value, int bigEndian);
