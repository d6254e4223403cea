#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// Names of the money types, one a row (table 12).
class FrMoneyTypesTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 12;
    enum Field { Name = 1 };

    FrMoneyTypesTable();
};

} // namespace core
