#pragma once

namespace bus {

// Registers bus::RelaydCommand and bus::RelaydObject under those names for queued
// connections, with their masking debug output for QVariant logging. Safe to call
// from any thread, any number of times.
void registerMetaTypes();

} // namespace bus
