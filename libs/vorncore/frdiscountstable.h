#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// Named discounts and surcharges (table 14); the row number is the discount's number.
class FrDiscountsTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 14;
    enum Field {
        Name = 1,
        // 1: a discount; 0: a surcharge.
        IsDiscount = 2,
        // 1: the value is a percentage; 0: an amount.
        Percent = 3,
        // In hundredths (of a percent or of the currency).
        Value = 4,
    };

    FrDiscountsTable();
};

} // namespace core
