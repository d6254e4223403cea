/*
 * Names the fields that allow discounts, while reading and writing them stay with the base class.
 */
#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// Discount settings (table 4).
class FrDiscountsSettingsTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 4;
    enum Field { CheckDiscountsAllowed = 1, PositionDiscountsAllowed = 2 };

    FrDiscountsSettingsTable();
};

} // namespace core
