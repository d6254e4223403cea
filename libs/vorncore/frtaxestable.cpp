/*
 * Binds the generic settings table to table 13, adding no behaviour.
 */
#include "vorncore/frtaxestable.h"

namespace core {

FrTaxesTable::FrTaxesTable()
    : ZunderSettingsTable(NUMBER)
{ }

} // namespace core
