/*
 * Binds the generic settings table to table 17, adding no behaviour.
 */
#include "vorncore/frwirelesssettingstable.h"

namespace core {

FrWirelessSettingsTable::FrWirelessSettingsTable()
    : ZunderSettingsTable(NUMBER)
{ }

} // namespace core
