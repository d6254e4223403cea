#pragma once

// How long the control of the services manager waits, in milliseconds. The program keeps the
// defaults; tests shorten them. Read by the threads that run the calls, so kept in atomics.
struct ServiceTimings
{
    // A stop is looked at this often until the service reports stopped.
    int stopPollIntervalMs = 200;
    // The service's own program that installs it is killed after this long.
    int installTimeoutMs = 60000;

    static ServiceTimings current();
    // Tests only.
    static void setCurrent(const ServiceTimings &timings);
};
