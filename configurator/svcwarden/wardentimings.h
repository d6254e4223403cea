#pragma once

#include "qtkit/timings.h"

namespace svcwarden {

// How long the warden waits, in milliseconds. The program keeps the defaults; tests
// shorten them.
struct WardenTimings : qtkit::Timings<WardenTimings>
{
    // A program that ended is started again after this; one that keeps ending soon after its
    // start waits twice as long as before each time, up to maxRestartDelayMs.
    int restartDelayMs = 1000;
    int maxRestartDelayMs = 60000;
    // A program that has run this long runs steadily: its next end waits restartDelayMs again.
    int steadyRunMs = 10000;
};

} // namespace svcwarden
