/*
 * Only ties the base settings table to table number 4.
 */
#include "vorncore/frdiscountssettingstable.h"

namespace core {

FrDiscountsSettingsTable::FrDiscountsSettingsTable()
    : ZunderSettingsTable(NUMBER)
{ }

} // namespace core
