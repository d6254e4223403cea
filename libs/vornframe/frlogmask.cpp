#include "vornframe/frlogmask.h"

#include "vornframe/frwire.h"

namespace FrLogMask {

namespace {

constexpr quint8 ModeEntryCode = 0x56;
constexpr quint8 TaskAddCode = 0xC1;
// Behind the code: the mode byte, then the password in BCD. Everything behind the mode
// byte is masked, so a longer password than the usual four bytes stays hidden too.
constexpr int PasswordOffset = 2;
// An add request: C1, flags, task id, two zero bytes, then the command.
constexpr int AddedCommandOffset = 5;
constexpr char Mask = '*';

// Index of the first password byte in unescaped data, or -1.
int passwordStart(const QByteArray &data)
{
    int command = -1;
    if (!data.isEmpty() && quint8(data.at(0)) == ModeEntryCode)
        command = 0;
    else if (data.size() > AddedCommandOffset && quint8(data.at(0)) == TaskAddCode
             && quint8(data.at(AddedCommandOffset)) == ModeEntryCode)
        command = AddedCommandOffset;
    return command < 0 ? -1 : command + PasswordOffset;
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
