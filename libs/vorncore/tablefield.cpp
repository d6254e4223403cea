#include "vorncore/tablefield.h"

#include "vorncore/vorntext.h"

#include <cmath>
#include <limits>

namespace core {

namespace {

bool toUnsigned(const QVariant &value, quint64 &out)
{
    bool ok = false;
    switch (static_cast<int>(value.type())) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char: {
        const qint64 v = value.toLongLong(&ok);
        if (!ok || v < 0)
            return false;
        out = quint64(v);
        return true;
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool:
        out = value.toULongLong(&ok);
        return ok;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!std::isfinite(v) || v < 0 || v != std::floor(v) || v > 4294967295.0)
            return false;
        out = quint64(v);
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        out = text.toULongLong(&ok, 10);
        return ok;
    }
    default:
        return false;
    }
}

bool isTextLike(const QVariant &value)
{
    switch (static_cast<int>(value.type())) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QVariantHash:
    case QMetaType::QStringList:
        return false;
    default:
        return value.isNull() || value.canConvert<QString>();
    }
}

} // namespace

uint TableField::largest() const
{
    if (maximum != 0)
        return maximum;
    if (type == TableCellType::Bcd) {
        quint64 limit = 1;
        for (int i = 0; i < size * 2 && limit <= std::numeric_limits<uint>::max(); ++i)
            limit *= 10;
        return uint(qMin<quint64>(limit - 1, std::numeric_limits<uint>::max()));
    }
    if (size >= 4)
        return std::numeric_limits<uint>::max();
    return (1u << (8 * size)) - 1;
}

bool TableField::normalize(const QVariant &value, QVariant &out) const
{
    switch (type) {
    case TableCellType::Bcd:
    case TableCellType::Binary: {
        quint64 number = 0;
        if (!toUnsigned(value, number) || number < minimum || number > largest())
            return false;
        out = uint(number);
        return true;
    }
    case TableCellType::Text: {
        if (!isTextLike(value))
            return false;
        const QString text = value.toString();
        if (VornText::toDevice(text).size() > size)
            return false;
        out = text;
        return true;
    }
    case TableCellType::Bytes: {
        if (value.type() != QVariant::ByteArray)
            return false;
        QByteArray bytes = value.toByteArray();
        if (bytes.size() > size)
            return false;
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        out = bytes;
        return true;
    }
    }
    return false;
}

bool TableField::normalizeCutting(const QVariant &value, QVariant &out) const
{
    if (type != TableCellType::Text || !isTextLike(value))
        return normalize(value, out);
    QString text = value.toString();
    while (VornText::toDevice(text).size() > size)
        text.chop(1);
    out = text;
    return true;
}

} // namespace core
