#include "qtkit/bcd.h"

namespace qtkit {

QByteArray BCD::int2bcd(quint64 value, uchar digits)
{
    int needed = 1;
    for (quint64 v = value; v >= 10; v /= 10)
        ++needed;
    const int count = qMax(int(digits), needed);
    QByteArray bytes((count + 1) / 2, '\0');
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
    // 19 digits always fit a quint64; a longer field may not.
    const bool tooLong = bytes.size() > 9;
    quint64 value = 0;
    bool valid = !tooLong;
    for (int i = 0; valid && i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        const uchar high = b >> 4;
        const uchar low = b & 0x0F;
        if (high > 9 || low > 9) {
            valid = false;
            break;
        }
        value = value * 100 + high * 10 + low;
    }
    if (ok)
        *ok = valid;
    return valid ? value : 0;
}

} // namespace qtkit
