#include "vornframe/frlogmask.h"

#include "vornframe/frprotocol.h"
#include "vornframe/frwire.h"

#include <QStringBuilder>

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

// The command of unescaped data: behind an add request's header, or the data itself.
int commandStart(const QByteArray &data)
{
    if (byteAt(data, 0) == FrTaskRequest::Add)
        return data.size() > FrTaskRequest::AddedCommandOffset ? FrTaskRequest::AddedCommandOffset
                                                               : -1;
    return data.isEmpty() ? -1 : 0;
}

bool isPasswordCell(const QByteArray &data, int command)
{
    return byteAt(data, command + TableOffset) == PasswordTable
           && byteAt(data, command + FieldOffset) == PasswordField;
}

// Index of the first password byte of the command that starts at command, or -1.
int passwordStartOf(const QByteArray &data, int command)
{
    switch (byteAt(data, command)) {
    case FrCommand::EnterMode:
        return command + ModeEntryPasswordOffset;
    case FrCommand::WriteTableCell:
        return isPasswordCell(data, command) ? command + CellValueOffset : -1;
    default:
        return -1;
    }
}

// Index of the first password byte in unescaped data, or -1.
int passwordStart(const QByteArray &data)
{
    const int command = commandStart(data);
    return command < 0 ? -1 : passwordStartOf(data, command);
}

// Escaped bytes whose unescaped bytes from start on read '*'.
QByteArray maskEscapedFrom(const QByteArray &escaped, int start)
{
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

} // namespace

bool readsPassword(const QByteArray &data)
{
    const int command = commandStart(data);
    return command >= 0 && byteAt(data, command) == FrCommand::ReadTableCell
           && isPasswordCell(data, command);
}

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
    return start < 0 ? escaped : maskEscapedFrom(escaped, start);
}

QByteArray maskFrame(const QByteArray &frame)
{
    if (frame.size() <= FrWire::HeaderSize)
        return frame;
    return frame.left(FrWire::HeaderSize) + maskEscaped(frame.mid(FrWire::HeaderSize));
}

QByteArray maskFrame(const QByteArray &frame, int secretFrom)
{
    if (frame.size() <= FrWire::HeaderSize)
        return frame;
    return frame.left(FrWire::HeaderSize)
           + maskEscapedFrom(frame.mid(FrWire::HeaderSize), secretFrom);
}

} // namespace FrLogMask
