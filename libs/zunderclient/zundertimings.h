#pragma once

#include "qtkit/timings.h"

namespace core {

// How long the fiscal core's clients wait, in milliseconds; each call takes the waits in
// force when it starts.
struct ZunderTimings : qtkit::Timings<ZunderTimings>
{
    // How long a command waits for the fiscal core's answer.
    int answerWaitMs = 15000;
    // Registration writes the fiscal storage and prints its report: it may take long.
    int registrationWaitMs = 120000;
    // How long an object load or write waits for the bus, which answers it whether the
    // fiscal core is there or not.
    int objectWaitMs = 15000;
};

} // namespace core
