#pragma once

namespace till {

// How long the server link waits, in milliseconds. The programs keep the defaults; tests
// shorten them. A request may start in any thread, so the values are kept in atomics.
struct TillTimings
{
    // A request, from its start to the whole answer.
    int requestTimeoutMs = 30000;

    static TillTimings current();
    // Tests only.
    static void setCurrent(const TillTimings &timings);
};

} // namespace till
