/*
 * Keeps the process-wide poll waits in two separate atomics, so current() running during
 * setCurrent() may pair one new value with one old.
 */
#include "kovartimings.h"

#include <atomic>

namespace {

std::atomic<int> s_busyPollMs {KovarTimings().busyPollMs};
std::atomic<int> s_idlePollMs {KovarTimings().idlePollMs};

} // namespace

KovarTimings KovarTimings::current()
{
    KovarTimings timings;
    timings.busyPollMs = s_busyPollMs;
    timings.idlePollMs = s_idlePollMs;
    return timings;
}

void KovarTimings::setCurrent(const KovarTimings &timings)
{
    s_busyPollMs = timings.busyPollMs;
    s_idlePollMs = timings.idlePollMs;
}
