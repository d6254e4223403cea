/*
 * Holds one process-wide copy of the waits; a reference from current() sees later setCurrent
 * changes.
 */
#include "zunderclient/zundertimings.h"

namespace core {

namespace {

ZunderTimings s_timings;

} // namespace

const ZunderTimings &ZunderTimings::current()
{
    return s_timings;
}

void ZunderTimings::setCurrent(const ZunderTimings &timings)
{
    s_timings = timings;
}

} // namespace core
