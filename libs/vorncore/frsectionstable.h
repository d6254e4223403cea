#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// Sections (departments) with their names and tax numbers (table 7).
class FrSectionsTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 7;
    enum Field { Name = 1, Tax = 2 };

    FrSectionsTable();

    bool getSectionName(int section, QString &name) const;
    bool getSectionTax(int section, int &tax) const;
};

} // namespace core
