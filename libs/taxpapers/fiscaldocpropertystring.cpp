/*
 * Holds text limited by the template's size and converts it to and from CP866. Numbers are
 * accepted as values and stored as their decimal digits. Both setters end in setText, which
 * refuses overlong text instead of cutting it.
 */
#include "taxpapers/fiscaldocpropertystring.h"

#include "taxpapers/fiscaldocpropertytemplate.h"

#include <QTextCodec>

#include <cmath>

namespace fiscal {

namespace {

QTextCodec *cp866()
{
    // Looked up once, on the first call, and kept for later ones.
    static QTextCodec *const codec = QTextCodec::codecForName("IBM 866");
    return codec;
}

} // namespace

FiscalDocPropertyString::FiscalDocPropertyString(const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
{ }

QVariant FiscalDocPropertyString::value() const
{
    return m_hasValue ? QVariant(m_text) : QVariant();
}

bool FiscalDocPropertyString::setValue(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return setText(value.toString());
    case QMetaType::Double: {
        // Numbers that came through JSON, such as a serial number.
        const double number = value.toDouble();
        // Below 9.0e15 a double holds whole numbers exactly. 12.0 becomes "12"; 1.5, infinity and
        // NaN are refused.
        const bool whole = std::floor(number) == number && std::fabs(number) < 9.0e15;
        // Formatting the double itself would give six significant digits and an exponent for long
        // numbers.
        return whole && setText(QString::number(qint64(number)));
    }
    default:
        return false;
    }
}

bool FiscalDocPropertyString::setText(const QString &text)
{
    // CP866 uses one byte a character, so this also bounds the wire length. Empty text passes and
    // counts as a value.
    if (text.size() > propertyTemplate().size)
        return false;
    m_text = text;
    m_hasValue = true;
    return true;
}

QByteArray FiscalDocPropertyString::valueBytes() const
{
    return cp866()->fromUnicode(m_text);
}

bool FiscalDocPropertyString::setValueBytes(const QByteArray &bytes)
{
    return setText(cp866()->toUnicode(bytes));
}

PFiscalDocProperty FiscalDocPropertyString::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyString(*this));
}

} // namespace fiscal
