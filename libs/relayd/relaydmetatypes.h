#pragma once

namespace bus {

// Registers bus::RelaydCommand, bus::RelaydObject, bus::RelaydFailure and
// bus::RelaydDelivery under those names for queued connections, the first two with
// their masking debug output for QVariant logging. Safe to call from any thread, any number of
// times.
void registerMetaTypes();

} // namespace bus
