/*
 * Keeps an unsigned number in 32 bits whatever its width, and takes the width from the template
 * when checking, reading or writing it. A refused value or byte string leaves the previous number
 * in place.
 */
#include "taxpapers/fiscaldocpropertyuint.h"

#include "taxpapers/fiscaldocpropertytemplate.h"
#include "taxpapers/mapreader.h"

#include <QStringList>

namespace fiscal {

FiscalDocPropertyUInt::FiscalDocPropertyUInt(const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
{ }

quint64 FiscalDocPropertyUInt::maximum() const
{
    // Computed in 64 bits because a width of 4 shifts by 32: 1 byte gives 255, 4 bytes give
    // 4294967295.
    return (quint64(1) << (8 * propertyTemplate().size)) - 1;
}

QVariant FiscalDocPropertyUInt::value() const
{
    return m_hasValue ? QVariant(uint(m_number)) : QVariant();
}

bool FiscalDocPropertyUInt::setValue(const QVariant &value)
{
    const QString key = QStringLiteral("v");
    MapReader reader({{key, value}}, "property");
    // A bool skips the reader and becomes 0 or 1.
    const quint64 number = value.type() == QVariant::Bool ? quint64(value.toBool())
                                                          : reader.number(key, maximum());
    if (reader.hasProblems())
        return false;
    m_number = quint32(number);
    m_hasValue = true;
    return true;
}

QString FiscalDocPropertyUInt::valueText() const
{
    const FiscalDocPropertyTemplate &t = propertyTemplate();
    if (!t.bitNames.isEmpty()) {
        QStringList names;
        // Bits without a name are left out: 5 prints the first and third names, and 0 prints
        // nothing.
        for (int bit = 0; bit < t.bitNames.size(); ++bit) {
            if (m_number & (1u << bit))
                names << t.bitNames.at(bit);
        }
        return names.join(QStringLiteral(", "));
    }
    return t.valueNames.value(m_number, QString::number(m_number));
}

QByteArray FiscalDocPropertyUInt::valueBytes() const
{
    QByteArray bytes;
    // Lowest byte first: 0x1234 in 2 bytes is 34 12.
    for (int i = 0; i < propertyTemplate().size; ++i)
        bytes.append(char((m_number >> (8 * i)) & 0xFF));
    return bytes;
}

bool FiscalDocPropertyUInt::setValueBytes(const QByteArray &bytes)
{
    if (bytes.size() != propertyTemplate().size)
        return false;
    quint32 number = 0;
    // The quint8 cast keeps bytes above 0x7F from being sign-extended over the higher ones.
    for (int i = 0; i < bytes.size(); ++i)
        number |= quint32(quint8(bytes.at(i))) << (8 * i);
    m_number = number;
    m_hasValue = true;
    return true;
}

PFiscalDocProperty FiscalDocPropertyUInt::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyUInt(*this));
}

} // namespace fiscal
