/*
 * Holds a non-negative sum in whole kopecks and converts it to a map value and to little-endian
 * bytes of varying length. Both setters pass through setKopecks, where the template's byte size
 * sets the upper limit; a refused value leaves the old sum.
 */
#include "taxpapers/fiscaldocpropertymoney.h"

#include "taxpapers/fiscaldocpropertytemplate.h"
#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

namespace fiscal {

FiscalDocPropertyMoney::FiscalDocPropertyMoney(const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
{ }

qtkit::FixNumber FiscalDocPropertyMoney::money() const
{
    return qtkit::FixNumber(MoneyRule::MoneyScale, m_kopecks);
}

QVariant FiscalDocPropertyMoney::value() const
{
    return m_hasValue ? QVariant(qlonglong(m_kopecks)) : QVariant();
}

bool FiscalDocPropertyMoney::setValue(const QVariant &value)
{
    const QString key = QStringLiteral("v");
    MapReader reader({{key, value}}, "property");
    // A map goes to the fixed-point reader; anything else is read as a whole number of kopecks.
    const qint64 kopecks = value.type() == QVariant::Map
                                   ? reader.fixNumber(key, MoneyRule::MoneyScale).value()
                                   : reader.signedNumber(key);
    return !reader.hasProblems() && setKopecks(kopecks);
}

bool FiscalDocPropertyMoney::setKopecks(qint64 kopecks)
{
    const int bytes = propertyTemplate().size;
    // With a size of 6, anything from 2 to the 48th power up is refused. The test against 8 avoids
    // shifting a 64-bit number by its full width, which is undefined.
    if (kopecks < 0 || (bytes < 8 && quint64(kopecks) >> (8 * bytes)))
        return false;
    m_kopecks = kopecks;
    m_hasValue = true;
    return true;
}

QString FiscalDocPropertyMoney::valueText() const
{
    return money().toFixedString();
}

QByteArray FiscalDocPropertyMoney::valueBytes() const
{
    QByteArray bytes;
    quint64 rest = quint64(m_kopecks);
    // Runs at least once, so zero still gives one byte; 300 gives 2C 01.
    do {
        bytes.append(char(rest & 0xFF));
        rest >>= 8;
    } while (rest);
    return bytes;
}

bool FiscalDocPropertyMoney::setValueBytes(const QByteArray &bytes)
{
    // Seven bytes at most keep the sum clear of the sign bit of qint64.
    if (bytes.isEmpty() || bytes.size() > propertyTemplate().size || bytes.size() > 7)
        return false;
    quint64 kopecks = 0;
    for (int i = 0; i < bytes.size(); ++i)
        kopecks |= quint64(quint8(bytes.at(i))) << (8 * i);
    return setKopecks(qint64(kopecks));
}

PFiscalDocProperty FiscalDocPropertyMoney::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyMoney(*this));
}

} // namespace fiscal
