#pragma once

#include "qtkit/timings.h"

namespace qtkit {

// How long the kit's helpers wait, in milliseconds. The programs keep the defaults; tests
// shorten them.
struct KitTimings : Timings<KitTimings>
{
    // A download, from the request to the last byte.
    int downloadTimeoutMs = 30000;
};

} // namespace qtkit
