#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Parameters of register commands in the bytes a client sends (as the configurator's command
// controller lays them out), and the named parameters the protocol core decodes them into:
// executors run on exactly what the codec gives them.
namespace RegisterCommands {

// The codec's map for the parameter bytes of the command; an empty map, and a test
// failure, when the codec refuses them.
QVariantMap decode(quint8 code, const QByteArray &params);

QByteArray flagsOnly(quint8 flags = 0);
// 0x92.
QByteArray openCheck(quint8 checkType, quint8 flags = 0);
// 0x4A, 0x99 and 0x9B: a money type and a sum in kopecks.
QByteArray payment(quint8 moneyType, quint64 kopecks, quint8 flags = 0);

struct Position
{
    QString name;
    quint64 kopecks = 0;
    quint64 thousandths = 1000;
    quint8 tax = 0;
    quint8 section = 0;
    // The position's own discount: none while the value is 0.
    bool percent = false;
    bool isDiscount = true;
    quint64 discountValue = 0;
};
// 0xE6, 0xE7 and 0xEB.
QByteArray position(const Position &position, quint8 flags = 0);
QByteArray position(const QString &name, quint64 kopecks, quint64 thousandths = 1000,
                    quint8 flags = 0);

// 0x43 (type 0, the check) and 0xBA (type 1, the last position); a percentage or a sum in
// hundredths.
QByteArray discount(quint8 type, bool percent, quint64 value, quint8 flags = 0);

// A fiscal tag block: tag and value length (16-bit little-endian each) and the value.
QByteArray tlv(quint16 tag, const QByteArray &value);
// 0xE8: fragment `number` of `count`.
QByteArray fragment(quint8 count, quint8 number, const QByteArray &data);
// 0xE8 with one whole tag, as the configurator sends it.
QByteArray tag(quint16 tag, const QByteArray &value);
// 0xE9.
QByteArray readTag(quint16 tag, quint8 number);

} // namespace RegisterCommands
