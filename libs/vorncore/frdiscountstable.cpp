#include "vorncore/frdiscountstable.h"

namespace core {

FrDiscountsTable::FrDiscountsTable()
    : ZunderSettingsTable(NUMBER)
{ }

} // namespace core
