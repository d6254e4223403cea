#pragma once

#include "qtkit/timings.h"

namespace core {

// How long the fiscal core's clients wait for it, in milliseconds. The programs keep the
// defaults; the test build shortens them for the clients made afterwards.
struct ZunderTimings : qtkit::Timings<ZunderTimings>
{
    // How long a call waits for the fiscal core.
    int answerWaitMs = 15000;
    // Registration writes the fiscal storage and prints its report: it may take long.
    int registrationWaitMs = 120000;
};

} // namespace core
