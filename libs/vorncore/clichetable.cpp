/*
 * Ties the general settings table to this table's number.
 */
#include "vorncore/clichetable.h"

namespace core {

ClicheTable::ClicheTable()
    : ZunderSettingsTable(NUMBER)
{ }

} // namespace core
