#pragma once

#include "qtkit/timings.h"

namespace till {

// How long the server link waits, in milliseconds. The programs keep the defaults; tests
// shorten them.
struct TillTimings : qtkit::Timings<TillTimings>
{
    // A request, from its start to the whole answer.
    int requestTimeoutMs = 30000;
};

} // namespace till
