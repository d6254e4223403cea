/*
 * Stores a yes or no value and converts it between a QVariant, a printed word and a single byte.
 * Both setters check their input before touching any field, so a refused value leaves the old one
 * in place.
 */
#include "taxpapers/fiscaldocpropertybool.h"

#include "taxpapers/mapreader.h"

namespace fiscal {

FiscalDocPropertyBool::FiscalDocPropertyBool(const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
{ }

QVariant FiscalDocPropertyBool::value() const
{
    return m_hasValue ? QVariant(m_flag) : QVariant();
}

bool FiscalDocPropertyBool::setValue(const QVariant &value)
{
    const QString key = QStringLiteral("v");
    // Wrapping the value in a map with one entry lets it go through the same flag parsing as map
    // input.
    MapReader reader({{key, value}}, "property");
    const bool flag = reader.flag(key);
    if (reader.hasProblems())
        return false;
    m_flag = flag;
    m_hasValue = true;
    return true;
}

QString FiscalDocPropertyBool::valueText() const
{
    return m_flag ? QStringLiteral("ДА") : QStringLiteral("НЕТ");
}

QByteArray FiscalDocPropertyBool::valueBytes() const
{
    // An unset flag also gives byte 0, so hasValue() is needed to tell it from false.
    return QByteArray(1, m_flag ? '\1' : '\0');
}

bool FiscalDocPropertyBool::setValueBytes(const QByteArray &bytes)
{
    if (bytes.size() != 1 || quint8(bytes.at(0)) > 1)
        return false;
    m_flag = bytes.at(0) == 1;
    m_hasValue = true;
    return true;
}

PFiscalDocProperty FiscalDocPropertyBool::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyBool(*this));
}

} // namespace fiscal
