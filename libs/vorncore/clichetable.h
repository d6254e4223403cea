#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// The receipt cliche, one line a row (table 6).
class ClicheTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 6;
    enum Field { Line = 1 };

    ClicheTable();
};

} // namespace core
