#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace qtkit {

// Packed BCD, two digits a byte, most significant first.
class BCD
{
public:
    // (digits + 1) / 2 bytes, right-aligned with leading zeros. A value that needs more
    // digits than asked for is never cut: the result grows to hold all of them.
    static QByteArray int2bcd(quint64 value, uchar digits);
    // Reads a packed field back. ok is false when a nibble is not a decimal digit
    // or the value does not fit a quint64.
    static quint64 bcd2int(const QByteArray &bytes, bool *ok = nullptr);
};

} // namespace qtkit
