#pragma once

#include "vorncore/zundersettingstable.h"

#include <QList>

namespace fiscal {
class CheckDiscount;
}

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

    // Every discount, by number, as discount maps whose type is the number; true.
    bool getDiscounts(QList<QVariant> &discounts) const;
    // Each discount of the list takes the row of its type (its number), or, when the
    // type has no row, the row of its place in the list. Rows the list does not reach
    // keep what they hold.
    void setDiscounts(const QList<QVariant> &discounts);
    // The discount with that number; false when the table has none.
    bool getDiscount(int number, fiscal::CheckDiscount &discount) const;
};

} // namespace core
