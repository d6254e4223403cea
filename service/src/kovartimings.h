#pragma once

#include "qtkit/timings.h"

// How long the service's workers wait, in milliseconds. The program keeps the defaults;
// tests change them.
struct KovarTimings : qtkit::Timings<KovarTimings>
{
    // How soon the fiscal-storage client looks at its task buffer again unasked: after a
    // task and while a check is open, and when idle.
    int busyPollMs = 10;
    int idlePollMs = 100;
};
