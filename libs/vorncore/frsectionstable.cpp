#include "vorncore/frsectionstable.h"

namespace core {

FrSectionsTable::FrSectionsTable()
    : ZunderSettingsTable(NUMBER)
{ }

bool FrSectionsTable::getSectionName(int section, QString &name) const
{
    if (!isValidCell(section, Name))
        return false;
    name = text(section, Name);
    return true;
}

bool FrSectionsTable::getSectionTax(int section, int &tax) const
{
    if (!isValidCell(section, Tax))
        return false;
    tax = int(number(section, Tax));
    return true;
}

} // namespace core
