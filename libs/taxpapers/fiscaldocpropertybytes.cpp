/*
 * Stores raw bytes up to the size given by the tag's template and exchanges them as a QByteArray
 * or as hex text. Every accepted value ends up in setValueBytes, which holds the only length
 * check.
 */
#include "taxpapers/fiscaldocpropertybytes.h"

#include "taxpapers/fiscaldocpropertytemplate.h"

#include <QRegularExpression>

namespace fiscal {

FiscalDocPropertyBytes::FiscalDocPropertyBytes(const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
{ }

QVariant FiscalDocPropertyBytes::value() const
{
    return m_hasValue ? QVariant(m_bytes) : QVariant();
}

bool FiscalDocPropertyBytes::setValue(const QVariant &value)
{
    if (value.type() == QVariant::ByteArray)
        return setValueBytes(value.toByteArray());
    if (value.type() != QVariant::String)
        return false;
    // Whole pairs of digits are required because fromHex skips characters it does not know: "0A1"
    // is refused here, while an empty string passes as an empty value.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    const QString text = value.toString();
    return hex.match(text).hasMatch() && setValueBytes(QByteArray::fromHex(text.toLatin1()));
}

QString FiscalDocPropertyBytes::valueText() const
{
    return QString::fromLatin1(m_bytes.toHex().toUpper());
}

bool FiscalDocPropertyBytes::setValueBytes(const QByteArray &bytes)
{
    // The template's size is an upper limit, so shorter values are taken without padding.
    if (bytes.size() > propertyTemplate().size)
        return false;
    m_bytes = bytes;
    m_hasValue = true;
    return true;
}

PFiscalDocProperty FiscalDocPropertyBytes::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyBytes(*this));
}

QVariant FiscalDocPropertyBytes::mapValue() const
{
    // The map gets hex text in place of a QByteArray, and setValue can read that text back.
    return QString::fromLatin1(m_bytes.toHex());
}

} // namespace fiscal
