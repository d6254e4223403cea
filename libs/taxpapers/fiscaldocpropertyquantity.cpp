/*
 * Holds a non-negative quantity in thousandths and writes it as a decimals byte followed by a
 * little-endian number. Text, plain numbers, maps and wire bytes are first turned into a
 * FixNumber; setQuantity then checks it and brings it to the common scale. A refused value leaves
 * the old one.
 */
#include "taxpapers/fiscaldocpropertyquantity.h"

#include "taxpapers/fiscaldocpropertytemplate.h"
#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

#include <limits>

namespace fiscal {

FiscalDocPropertyQuantity::FiscalDocPropertyQuantity(
        const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
    , m_quantity(MoneyRule::QuantityScale)
{ }

QVariant FiscalDocPropertyQuantity::value() const
{
    return m_hasValue ? QVariant(m_quantity.toString()) : QVariant();
}

bool FiscalDocPropertyQuantity::setValue(const QVariant &value)
{
    // The cast lets QVariant's type be compared with QMetaType constants; types not listed, such
    // as bool, are refused.
    switch (int(value.type())) {
    case QMetaType::QString:
        return setQuantity(qtkit::FixNumber(MoneyRule::QuantityScale, value.toString()));
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return setQuantity(qtkit::FixNumber(MoneyRule::QuantityScale, value.toDouble()));
    case QMetaType::QVariantMap: {
        const QString key = QStringLiteral("v");
        MapReader reader({{key, value}}, "property");
        const qtkit::FixNumber quantity = reader.fixNumber(key, MoneyRule::QuantityScale);
        return !reader.hasProblems() && setQuantity(quantity);
    }
    default:
        return false;
    }
}

bool FiscalDocPropertyQuantity::setQuantity(const qtkit::FixNumber &quantity)
{
    if (!quantity.isValid() || quantity.value() < 0)
        return false;
    // valueBytes counts down from three decimals, so the stored scale must be thousandths.
    m_quantity = MoneyRule::quantity(quantity);
    m_hasValue = true;
    return true;
}

QByteArray FiscalDocPropertyQuantity::valueBytes() const
{
    // As few decimals as the value needs.
    quint64 units = quint64(m_quantity.value());
    quint8 decimals = 3;
    // 1.5 is held as 1500: two zeros go, leaving 15 with one decimal, written as 01 0F. Zero loses
    // all three decimals and becomes 00 00.
    while (decimals > 0 && units % 10 == 0) {
        units /= 10;
        --decimals;
    }
    QByteArray bytes(1, char(decimals));
    do {
        bytes.append(char(units & 0xFF));
        units >>= 8;
    } while (units);
    return bytes;
}

bool FiscalDocPropertyQuantity::setValueBytes(const QByteArray &bytes)
{
    const quint8 decimals = bytes.isEmpty() ? 0 : quint8(bytes.at(0));
    // There must be a decimals byte and at least one byte of number. Ten decimals would overflow
    // the 32-bit scale below.
    if (bytes.size() < 2 || bytes.size() > propertyTemplate().size || decimals > 9)
        return false;
    quint64 units = 0;
    // Byte 0 holds the decimals, so byte 1 is the lowest of the number.
    for (int i = 1; i < bytes.size(); ++i)
        units |= quint64(quint8(bytes.at(i))) << (8 * (i - 1));
    // Brought to thousandths below, which must not overflow.
    if (units > quint64(std::numeric_limits<qint64>::max()) / MoneyRule::QuantityScale)
        return false;
    unsigned scale = 1;
    for (quint8 i = 0; i < decimals; ++i)
        scale *= 10;
    return setQuantity(qtkit::FixNumber(scale, qint64(units)));
}

PFiscalDocProperty FiscalDocPropertyQuantity::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyQuantity(*this));
}

} // namespace fiscal
