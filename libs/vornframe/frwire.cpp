/*
 * Turns a frame id and its data into the bytes of one register frame, and turns escaped bytes back
 * into plain ones. The encoder writes the start byte and length raw, then escapes the id, data and
 * checksum. The reverse direction only removes escapes and checks no length or checksum.
 */
#include "vornframe/frwire.h"

#include "vornframe/crc8.h"

namespace FrWire {

namespace {

void appendEscaped(QByteArray &out, quint8 byte)
{
    if (byte == EscapeByte) {
        out.append(char(EscapeByte));
        out.append(char(EscapedEscape));
    } else if (byte == StartByte) {
        out.append(char(EscapeByte));
        out.append(char(EscapedStart));
    } else {
        out.append(char(byte));
    }
}

} // namespace

quint8 crc(const char *data, int size)
{
    static const Crc8 calculator;
    return calculator.calculate(data, size);
}

bool isValidFrameId(quint8 id)
{
    return id <= LastNumberedFrameId || id == AsyncFrameId;
}

bool isEscapePair(const QByteArray &bytes, int pos)
{
    // An escape byte at the very end has no partner to read, so it is no pair.
    if (pos + 1 >= bytes.size() || quint8(bytes.at(pos)) != EscapeByte)
        return false;
    const quint8 next = quint8(bytes.at(pos + 1));
    return next == EscapedEscape || next == EscapedStart;
}

QByteArray unescape(const QByteArray &escaped)
{
    QByteArray out;
    out.reserve(escaped.size());
    for (int i = 0; i < escaped.size(); ++i) {
        if (isEscapePair(escaped, i)) {
            ++i;
            out.append(char(quint8(escaped.at(i)) == EscapedStart ? StartByte : EscapeByte));
        } else {
            out.append(escaped.at(i));
        }
    }
    return out;
}

QByteArray encodeFrame(quint8 id, const QByteArray &data)
{
    const int length = data.size();
    if (length > MaxDataSize)
        return QByteArray();

    QByteArray frame;
    frame.reserve(HeaderSize + length + length / 8 + 4);
    frame.append(char(StartByte));
    // The length counts the data before escaping, without id and CRC: 300 bytes give 0x2C, then
    // 0x02.
    frame.append(char(length & 0x7F));
    frame.append(char(length >> 7));
    appendEscaped(frame, id);
    for (const char byte : data)
        appendEscaped(frame, quint8(byte));
    // Computed over the id and data as escaped, then escaped itself, since a CRC can equal FE or
    // FD.
    appendEscaped(frame, crc(frame.constData() + 3, frame.size() - 3));
    return frame;
}

} // namespace FrWire
