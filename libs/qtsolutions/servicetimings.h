#pragma once

#include "qtkit/timings.h"

// How long the control of the services manager waits, in milliseconds. The program keeps the
// defaults; tests shorten them.
struct ServiceTimings : qtkit::Timings<ServiceTimings>
{
    // A stop is looked at this often until the service reports stopped.
    int stopPollIntervalMs = 200;
    // The service's own program that installs it is killed after this long.
    int installTimeoutMs = 60000;
};
