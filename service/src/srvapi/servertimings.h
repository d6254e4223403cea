#pragma once

#include "qtkit/timings.h"

// How long the client of the remote fiscal server waits, in milliseconds. The program
// keeps the defaults; tests change them.
struct ServerTimings : qtkit::Timings<ServerTimings>
{
    int statusWaitMs = 10000;
    int checkWaitMs = 15000;
    // Further wait for a check answer whose announced body has not all come.
    int bodyWaitMs = 9999;
    int testPeriodMs = 1200000;
    int testRetryMs = 30000;
    // A receipt the bus did not take is sent again after this.
    int receiptRetryMs = 5000;
    // A receipt the print service has not confirmed is sent again after this at the
    // latest; sooner when the print service comes onto the bus.
    int receiptConfirmMs = 60000;
    // A check without a final answer is sent again after resendFirstMs, then after
    // twice the wait before, never after more than resendMaxMs: the refusals of a check
    // run out within seconds, a server in trouble is not pressed, and its return is
    // noticed by the watch, not by the next resend.
    int resendFirstMs = 250;
    int resendMaxMs = 15000;
    // While the server is away, its endpoints are knocked at this often, each knock
    // waiting this long for the connection.
    int returnKnockMs = 500;
    int returnKnockWaitMs = 3000;
};
