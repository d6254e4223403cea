/*
 * Only ties the base settings table to table number 19.
 */
#include "vorncore/frofdtransportsettings.h"

namespace core {

FrOfdTransportSettings::FrOfdTransportSettings()
    : ZunderSettingsTable(NUMBER)
{ }

} // namespace core
