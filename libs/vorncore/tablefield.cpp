/*
 * Checks a value against a table field's type, size and range and converts it to the form the
 * field keeps. normalize() takes its upper bound for numbers from largest() and writes the result
 * only on success, so a refused value leaves out untouched.
 */
#include "vorncore/tablefield.h"

#include "vorncore/variantnumber.h"
#include "vorncore/vorntext.h"

#include <limits>

namespace core {

namespace {

bool isTextLike(const QVariant &value)
{
    switch (static_cast<int>(value.type())) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QVariantHash:
    case QMetaType::QStringList:
        return false;
    default:
        return value.isValid() && value.canConvert<QString>();
    }
}

} // namespace

uint TableField::largest() const
{
    if (maximum != 0)
        return maximum;
    if (type == TableCellType::Bcd) {
        quint64 limit = 1;
        // Two decimal digits fit in a byte: size 2 gives 10000 - 1 = 9999. The loop stops once the
        // limit passes uint, and the result is then capped there.
        for (int i = 0; i < size * 2 && limit <= std::numeric_limits<uint>::max(); ++i)
            limit *= 10;
        return uint(qMin<quint64>(limit - 1, std::numeric_limits<uint>::max()));
    }
    // Handled apart because shifting a 32-bit value by 32 is undefined; size 1 gives 255 below.
    if (size >= 4)
        return std::numeric_limits<uint>::max();
    return (1u << (8 * size)) - 1;
}

bool TableField::normalize(const QVariant &value, QVariant &out, LongText longText) const
{
    switch (type) {
    case TableCellType::Bcd:
    case TableCellType::Binary: {
        quint64 unsignedValue = 0;
        if (!VariantNumber::toUnsigned(value, unsignedValue) || unsignedValue < minimum
            || unsignedValue > largest())
            return false;
        out = uint(unsignedValue);
        return true;
    }
    case TableCellType::Text: {
        if (!isTextLike(value))
            return false;
        QString text = value.toString();
        if (VornText::toDevice(text).size() > size && longText == LongText::Refuse)
            return false;
        // Length is measured in the device's encoding, so it is taken anew after each dropped
        // character.
        while (VornText::toDevice(text).size() > size)
            text.chop(1);
        out = text;
        return true;
    }
    case TableCellType::Bytes: {
        if (value.type() != QVariant::ByteArray)
            return false;
        QByteArray bytes = value.toByteArray();
        if (bytes.size() > size)
            return false;
        // Shorter data is filled with zero bytes to the full size.
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        out = bytes;
        return true;
    }
    }
    return false;
}

} // namespace core
