/*
 * Holds the current timeout in an atomic that starts at the struct's default, so one thread may
 * change it while others read.
 */
#include "qtkit/kittimings.h"

#include <atomic>

namespace qtkit {

namespace {

std::atomic<int> s_downloadTimeoutMs {KitTimings().downloadTimeoutMs};

} // namespace

KitTimings KitTimings::current()
{
    KitTimings timings;
    timings.downloadTimeoutMs = s_downloadTimeoutMs;
    return timings;
}

void KitTimings::setCurrent(const KitTimings &timings)
{
    s_downloadTimeoutMs = timings.downloadTimeoutMs;
}

} // namespace qtkit
