#pragma once

#include "qtkit/timings.h"

namespace svcwarden {

// How long the warden waits, in milliseconds. The program keeps the defaults; tests
// shorten them.
struct WardenTimings : qtkit::Timings<WardenTimings>
{
    // A program that ended is started again after this.
    int restartDelayMs = 1000;
};

} // namespace svcwarden
