/*
 * Keeps the process-wide timeout in an atomic, so threads can read and set it without a lock. A
 * change affects later requests only, as each reads its limit when it starts.
 */
#include "tillbase/tilltimings.h"

#include <atomic>

namespace till {

namespace {

std::atomic<int> s_requestTimeoutMs {TillTimings().requestTimeoutMs};

} // namespace

TillTimings TillTimings::current()
{
    TillTimings timings;
    timings.requestTimeoutMs = s_requestTimeoutMs;
    return timings;
}

void TillTimings::setCurrent(const TillTimings &timings)
{
    s_requestTimeoutMs = timings.requestTimeoutMs;
}

} // namespace till
