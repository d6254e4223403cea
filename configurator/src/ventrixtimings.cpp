/*
 * Holds one shared set of page timings that setCurrent() replaces whole.
 */
#include "ventrixtimings.h"

namespace {

VentrixTimings s_timings;

} // namespace

const VentrixTimings &VentrixTimings::current()
{
    return s_timings;
}

void VentrixTimings::setCurrent(const VentrixTimings &timings)
{
    s_timings = timings;
}
