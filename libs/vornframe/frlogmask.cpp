#include "vornframe/frlogmask.h"

#include "vornframe/frprotocol.h"
#include "vornframe/frwire.h"

namespace FrLogMask {

namespace {

// Mode entry: behind the code the mode byte, then the password in BCD. Everything behind
// the mode byte is masked, so a longer password than the usual four bytes stays hidden too.
constexpr int ModeEntryPasswordOffset = 2;
// Table write: behind the code the table, the row (two bytes) and the field, then the value.
// The cashiers' passwords, which mode entries are checked against, are field 1 of table 3.
constexpr int TableOffset = 1;
constexpr int FieldOffset = 4;
constexpr int CellValueOffset = 5;
constexpr quint8 PasswordTable = 3;
constexpr quint8 PasswordField = 1;
constexpr char Mask = '*';

quint8 byteAt(const QByteArray &data, int pos)
{
    return pos < data.size() ? quint8(data.at(pos)) : 0;
}

// Index of the first password byte of the command that starts at command, or -1.
int passwordStartOf(const QByteArray &data, int command)
{
    switch (byteAt(data, command)) {
    case FrCommand::EnterMode:
        return command + ModeEntryPasswordOffset;
    case FrCommand::WriteTableCell:
        return byteAt(data, command + TableOffset) == PasswordTable
                               && byteAt(data, command + FieldOffset) == PasswordField
                       ? command + CellValueOffset
                       : -1;
    default:
        return -1;
    }
}

// Index of the first password byte in unescaped data, or -1.
int passwordStart(const QByteArray &data)
{
    if (byteAt(data, 0) == FrTaskRequest::Add && data.size() > FrTaskRequest::AddedCommandOffset)
        return passwordStartOf(data, FrTaskRequest::AddedCommandOffset);
    return data.isEmpty() ? -1 : passwordStartOf(data, 0);
}

} // namespace

QByteArray maskData(const QByteArray &data)
{
    const int start = passwordStart(data);
    QByteArray out = data;
    if (start >= 0) {
        for (int i = start; i < out.size(); ++i)
            out[i] = Mask;
    }
    return out;
}

QByteArray maskEscaped(const QByteArray &escaped)
{
    const int start = passwordStart(FrWire::unescape(escaped));
    if (start < 0)
        return escaped;
    QByteArray out = escaped;
    int plainIndex = 0;
    for (int i = 0; i < out.size(); ++i, ++plainIndex) {
        const bool pair = FrWire::isEscapePair(out, i);
        if (plainIndex >= start) {
            out[i] = Mask;
            if (pair)
                out[i + 1] = Mask;
        }
        if (pair)
            ++i;
    }
    return out;
}

QByteArray maskFrame(const QByteArray &frame)
{
    if (frame.size() <= FrWire::HeaderSize)
        return frame;
    return frame.left(FrWire::HeaderSize) + maskEscaped(frame.mid(FrWire::HeaderSize));
}

} // namespace FrLogMask
