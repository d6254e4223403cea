/*
 * Builds the parameter bytes of register commands and turns such bytes into named values through
 * the protocol codec. The builders join single bytes, BCD numbers and zero-padded text in the
 * order of the command's layout, and tag wraps the block from tlv in a fragment. A test passes the
 * bytes to decode and gives the resulting map to an executor.
 */
#include "registercommands.h"

#include "qtkit/bcd.h"
#include "vorncore/frcommandcodec.h"
#include "vorncore/vorntext.h"

#include <QTest>

namespace RegisterCommands {

namespace {

QByteArray fixed(const QString &text, int size)
{
    // Cuts after the conversion, so size counts device bytes. A text of 5 bytes in a field of 8
    // gets three zeros.
    QByteArray bytes = core::VornText::toDevice(text).left(size);
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

QByteArray le16(quint16 value)
{
    // The low byte goes first: 0x0435 becomes 35 04.
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

} // namespace

QVariantMap decode(quint8 code, const QByteArray &params)
{
    QVariantMap data;
    const core::FrCmd::Result result = core::FrCommandCodec::decode(code, params, data);
    if (result != 0) {
        // qFail marks the test as failed but does not leave it, so the caller runs on with the
        // empty map.
        QTest::qFail(qPrintable(QStringLiteral("the codec refuses the parameters of 0x%1: 0x%2")
                                        .arg(code, 2, 16, QLatin1Char('0'))
                                        .arg(result, 2, 16, QLatin1Char('0'))),
                     __FILE__, __LINE__);
        return QVariantMap();
    }
    return data;
}

QByteArray flagsOnly(quint8 flags)
{
    return QByteArray(1, char(flags));
}

QByteArray openCheck(quint8 checkType, quint8 flags)
{
    return QByteArray(1, char(flags)) + char(checkType);
}

QByteArray payment(quint8 moneyType, quint64 kopecks, quint8 flags)
{
    return QByteArray(1, char(flags)) + qtkit::BCD::int2bcd(moneyType, 1)
           + qtkit::BCD::int2bcd(kopecks, 10);
}

QByteArray position(const Position &p, quint8 flags)
{
    // Both choices are written inverted: 0 for a percentage and 1 for a sum, then 0 for a discount
    // and 1 otherwise. The 16-byte field after the section stays all zeros.
    return QByteArray(1, char(flags)) + fixed(p.name, 64) + qtkit::BCD::int2bcd(p.kopecks, 12)
           + qtkit::BCD::int2bcd(p.thousandths, 10) + char(p.percent ? 0 : 1)
           + char(p.isDiscount ? 0 : 1) + qtkit::BCD::int2bcd(p.discountValue, 12) + char(p.tax)
           + char(p.section) + fixed(QString(), 16) + '\0';
}

QByteArray position(const QString &name, quint64 kopecks, quint64 thousandths, quint8 flags)
{
    Position p;
    p.name = name;
    p.kopecks = kopecks;
    p.thousandths = thousandths;
    return position(p, flags);
}

QByteArray discount(quint8 type, bool percent, quint64 value, quint8 flags)
{
    return QByteArray(1, char(flags)) + char(type) + char(percent ? 0 : 1) + '\0'
           + qtkit::BCD::int2bcd(value, 10);
}

QByteArray tlv(quint16 tag, const QByteArray &value)
{
    // Tag 1008 with a value of three bytes gives F0 03, then 03 00, then the value.
    return le16(tag) + le16(quint16(value.size())) + value;
}

QByteArray fragment(quint8 count, quint8 number, const QByteArray &data)
{
    return QByteArray(1, '\0') + char(count) + char(number) + data;
}

QByteArray tag(quint16 tag, const QByteArray &value)
{
    // Fragments are numbered from 0, so a whole tag is number 0 of 1.
    return fragment(1, 0, tlv(tag, value));
}

QByteArray readTag(quint16 tag, quint8 number)
{
    return le16(tag) + char(number);
}

} // namespace RegisterCommands
