/*
 * Only ties the base settings table to table number 12.
 */
#include "vorncore/frmoneytypestable.h"

namespace core {

FrMoneyTypesTable::FrMoneyTypesTable()
    : ZunderSettingsTable(NUMBER)
{ }

} // namespace core
