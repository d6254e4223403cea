/*
 * Holds the process-wide timings in atomics, so that threads may read them while another sets
 * them. Their starting values come from the struct's own member defaults.
 */
#include "protocol/protocoltimings.h"

#include <atomic>

namespace {

std::atomic<int> s_addAnswerTimeoutMs {ProtocolTimings().addAnswerTimeoutMs};
std::atomic<int> s_resultRequestIntervalMs {ProtocolTimings().resultRequestIntervalMs};
std::atomic<int> s_reopenIntervalMs {ProtocolTimings().reopenIntervalMs};

} // namespace

ProtocolTimings ProtocolTimings::current()
{
    ProtocolTimings timings;
    timings.addAnswerTimeoutMs = s_addAnswerTimeoutMs;
    timings.resultRequestIntervalMs = s_resultRequestIntervalMs;
    timings.reopenIntervalMs = s_reopenIntervalMs;
    return timings;
}

// Each value is stored by itself, so a concurrent current() may see some new and some old ones.
void ProtocolTimings::setCurrent(const ProtocolTimings &timings)
{
    s_addAnswerTimeoutMs = timings.addAnswerTimeoutMs;
    s_resultRequestIntervalMs = timings.resultRequestIntervalMs;
    s_reopenIntervalMs = timings.reopenIntervalMs;
}
