/*
 * Converts between integers and packed BCD, checking digits and range on the way back.
 */
#include "qtkit/bcd.h"

#include <limits>

namespace qtkit {

QByteArray BCD::int2bcd(quint64 value, uchar digits)
{
    int needed = 1;
    for (quint64 v = value; v >= 10; v /= 10)
        ++needed;
    const int count = qMax(int(digits), needed);
    QByteArray bytes((count + 1) / 2, '\0');
    // Fills from the last byte, two digits a round: 123 gives 0x23, then 0x01, the odd digit count
    // leaving a zero nibble in front.
    for (int i = bytes.size() - 1; i >= 0; --i) {
        const uchar low = value % 10;
        value /= 10;
        const uchar high = value % 10;
        value /= 10;
        bytes[i] = char((high << 4) | low);
    }
    return bytes;
}

quint64 BCD::bcd2int(const QByteArray &bytes, bool *ok)
{
    quint64 value = 0;
    bool valid = true;
    for (int i = 0; valid && i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        const uint pair = (b >> 4) * 10 + (b & 0x0F);
        // The limit is tested before multiplying, since an unsigned overflow would wrap unnoticed.
        valid = (b >> 4) <= 9 && (b & 0x0F) <= 9
                && value <= (std::numeric_limits<quint64>::max() - pair) / 100;
        if (valid)
            value = value * 100 + pair;
    }
    if (ok)
        *ok = valid;
    return valid ? value : 0;
}

} // namespace qtkit
