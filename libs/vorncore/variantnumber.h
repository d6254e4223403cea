#pragma once

#include <QVariant>

namespace core {

class VariantNumber
{
public:
    // A whole number of zero or more, from a number or from decimal text; false for
    // anything else (a fraction, a negative number, a map, nothing).
    static bool toUnsigned(const QVariant &value, quint64 &out);
};

} // namespace core
