#pragma once

namespace svcwarden {

// How long the warden waits, in milliseconds. The program keeps the defaults; tests
// shorten them. Read in the main thread only.
struct WardenTimings
{
    // A program that ended is started again after this.
    int restartDelayMs = 1000;

    static WardenTimings current();
    // Tests only.
    static void setCurrent(const WardenTimings &timings);
};

} // namespace svcwarden
