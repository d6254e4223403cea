#pragma once

#include <QByteArray>

// Byte-level rules of a register frame: FE, length low, length high, frame id, data, CRC-8.
// Everything behind the length bytes is escaped (FD as FD ED, FE as FD EE), so FE
// stands on the wire only as the start byte.
namespace FrWire {

constexpr quint8 StartByte = 0xFE;
constexpr quint8 EscapeByte = 0xFD;
constexpr quint8 EscapedEscape = 0xED;
constexpr quint8 EscapedStart = 0xEE;

// Frames the register sends on its own initiative (asynchronous results).
constexpr quint8 AsyncFrameId = 0xF0;
constexpr quint8 LastNumberedFrameId = 0xDF;

// Both length bytes carry 7 bits; a high byte of 0x7F is refused.
constexpr int MaxLengthHigh = 0x7E;
constexpr int MaxLengthLow = 0x7F;
constexpr int MaxDataSize = MaxLengthHigh << 7 | MaxLengthLow;

// Start byte, two length bytes and the frame id.
constexpr int HeaderSize = 4;

bool isValidFrameId(quint8 id);

// Turns FD ED into FD and FD EE into FE; any other byte, a lone FD included, stays.
QByteArray unescape(const QByteArray &escaped);
// True when the bytes at pos form one of the two escape pairs.
bool isEscapePair(const QByteArray &bytes, int pos);

// CRC-8 of a run of wire bytes, through one table shared by the whole process.
quint8 crc(const char *data, int size);

// The complete frame on the wire, or an empty array when the data is longer than
// MaxDataSize: such a frame would be refused by every reader.
QByteArray encodeFrame(quint8 id, const QByteArray &data);

} // namespace FrWire
