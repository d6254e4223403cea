/*
 * Keeps the timings in force for the whole process, one atomic for each field, starting from the
 * struct's defaults. A new field needs its own atomic and a line in both functions.
 */
#include "qtsolutions/servicetimings.h"

#include <atomic>

namespace {

std::atomic<int> s_stopPollIntervalMs {ServiceTimings().stopPollIntervalMs};
std::atomic<int> s_installTimeoutMs {ServiceTimings().installTimeoutMs};

} // namespace

ServiceTimings ServiceTimings::current()
{
    ServiceTimings timings;
    timings.stopPollIntervalMs = s_stopPollIntervalMs;
    timings.installTimeoutMs = s_installTimeoutMs;
    return timings;
}

void ServiceTimings::setCurrent(const ServiceTimings &timings)
{
    s_stopPollIntervalMs = timings.stopPollIntervalMs;
    s_installTimeoutMs = timings.installTimeoutMs;
}
