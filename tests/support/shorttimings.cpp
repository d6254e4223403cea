#include "support/shorttimings.h"

namespace ventrixtest {

VentrixTimings shortTimings()
{
    VentrixTimings timings;
    timings.stateRereadMs = 20;
    // The restart keeps the program's wait: a mode change that is merely slow under the
    // sanitizers must not start over. Tests of the restart shorten it themselves.
    timings.phaseEndMs = 200;
    timings.rekvRepeatMs = 300;
    timings.serialUpdateMs = 50;
    timings.servicesPollMs = 200;
    timings.announcementPauseMs = 50;
    return timings;
}

void setTiming(int VentrixTimings::*wait, int msecs)
{
    VentrixTimings timings = VentrixTimings::current();
    timings.*wait = msecs;
    VentrixTimings::setCurrent(timings);
}

} // namespace ventrixtest
