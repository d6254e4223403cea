#pragma once

#include "ventrixtimings.h"

namespace ventrixtest {

// The pages' waits in tests: short, so that no test waits for a clock that the register or
// a person needs. runWithRoot puts them in force before the test runs; a test changes one
// for what it builds or starts afterwards:
//
//     ventrixtest::setTiming(&VentrixTimings::phaseEndMs, NoPhaseEndMs);
VentrixTimings shortTimings();
void setTiming(int VentrixTimings::*wait, int msecs);

} // namespace ventrixtest
