#pragma once

namespace qtkit {

// How long the kit's helpers wait, in milliseconds. The programs keep the defaults; tests
// shorten them. A download may start in any thread, so the values are kept in atomics.
struct KitTimings
{
    // A download, from the request to the last byte.
    int downloadTimeoutMs = 30000;

    static KitTimings current();
    // Tests only.
    static void setCurrent(const KitTimings &timings);
};

} // namespace qtkit
