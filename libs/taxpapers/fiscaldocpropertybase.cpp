/*
 * Implements what the fiscal tags share: a description taken from a template, a printed layout,
 * the bytes of a tag block and a map form. Derived classes supply the value through valueText,
 * valueBytes and setValue, and the methods here wrap it in a label, a header or keys. mapValue and
 * setMapValue fall back on the plain value for types that need no special map form.
 */
#include "taxpapers/fiscaldocpropertybase.h"

#include "taxpapers/fiscaldocpropertytemplate.h"

#include <QtEndian>

namespace fiscal {

// The template must not be null, since tag(), name() and label() read through it.
FiscalDocPropertyBase::FiscalDocPropertyBase(const PFiscalDocPropertyTemplate &propertyTemplate)
    : m_template(propertyTemplate)
{ }

FiscalDocPropertyBase::~FiscalDocPropertyBase() = default;

PropertyTag FiscalDocPropertyBase::tag() const
{
    return m_template->tag;
}

QString FiscalDocPropertyBase::name() const
{
    return m_template->name;
}

QString FiscalDocPropertyBase::label() const
{
    return m_template->label;
}

QVariant FiscalDocPropertyBase::value() const
{
    return QVariant();
}

QString FiscalDocPropertyBase::printText(int lineWidth) const
{
    const QString text = valueText();
    if (m_template->printForm == FiscalDocPropertyTemplate::ValueOnly)
        return text;
    const QString caption = label();
    if (lineWidth <= 0)
        return caption + QLatin1Char(' ') + text;
    // For a width of 20, a label of 5 and a text of 6 leave a gap of 9 spaces. With no room for
    // even one space, the value moves to a second line, aligned right.
    const int gap = lineWidth - caption.size() - text.size();
    if (gap >= 1)
        return caption + QString(gap, QLatin1Char(' ')) + text;
    const int indent = lineWidth - text.size();
    return caption + QLatin1Char('\n') + QString(qMax(0, indent), QLatin1Char(' ')) + text;
}

QByteArray FiscalDocPropertyBase::tlv() const
{
    const QByteArray bytes = valueBytes();
    QByteArray result(4, '\0');
    // Tag 1214 with the single byte 4 becomes BE 04 01 00 04.
    qToLittleEndian<quint16>(tagNumber(tag()), result.data());
    qToLittleEndian<quint16>(quint16(bytes.size()), result.data() + 2);
    return result + bytes;
}

QVariantMap FiscalDocPropertyBase::toMap() const
{
    return {{QStringLiteral("tag"), uint(tagNumber(tag()))}, {QStringLiteral("value"), mapValue()}};
}

bool FiscalDocPropertyBase::setMap(const QVariantMap &map)
{
    const auto it = map.constFind(QStringLiteral("value"));
    return it != map.constEnd() && setMapValue(*it);
}

bool FiscalDocPropertyBase::operator==(const FiscalDocPropertyBase &other) const
{
    return tag() == other.tag() && valueBytes() == other.valueBytes();
}

QVariant FiscalDocPropertyBase::mapValue() const
{
    return value();
}

bool FiscalDocPropertyBase::setMapValue(const QVariant &value)
{
    return setValue(value);
}

} // namespace fiscal
