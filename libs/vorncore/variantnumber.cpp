/*
 * Turns a variant into an unsigned 64-bit number, choosing the check by the stored type, and
 * refuses what would lose its sign or fraction.
 */
#include "vorncore/variantnumber.h"

#include <cmath>

namespace core {

bool VariantNumber::toUnsigned(const QVariant &value, quint64 &out)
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
        constexpr double TwoToThe64 = 18446744073709551616.0;
        const double v = value.toDouble();
        // 2^64 itself is refused because converting a double outside the target's range is
        // undefined; 3.0 passes, while 3.5 and NaN do not.
        if (!std::isfinite(v) || v < 0 || v != std::floor(v) || v >= TwoToThe64)
            return false;
        out = quint64(v);
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Base 10 is fixed, so "010" gives 10 and "0x10" fails, as does empty text.
        out = value.toString().trimmed().toULongLong(&ok, 10);
        return ok;
    default:
        return false;
    }
}

} // namespace core
