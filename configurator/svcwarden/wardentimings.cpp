/*
 * Keeps one set of timings for the process, read and replaced as whole copies.
 */
#include "svcwarden/wardentimings.h"

namespace svcwarden {

namespace {

WardenTimings s_current;

} // namespace

WardenTimings WardenTimings::current()
{
    return s_current;
}

void WardenTimings::setCurrent(const WardenTimings &timings)
{
    s_current = timings;
}

} // namespace svcwarden
