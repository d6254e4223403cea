#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// The six tax numbers with their names and rates in hundredths of a percent (table 13).
class FrTaxesTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 13;
    enum Field { Name = 1, Rate = 2 };

    FrTaxesTable();
};

} // namespace core
