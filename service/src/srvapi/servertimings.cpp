/*
 * Holds one process-wide set of waits, handed out by copy.
 */
#include "srvapi/servertimings.h"

namespace {

ServerTimings s_current;

} // namespace

ServerTimings ServerTimings::current()
{
    return s_current;
}

void ServerTimings::setCurrent(const ServerTimings &timings)
{
    s_current = timings;
}
