#pragma once

#include "qtkit/timings.h"

// How long the link to the register waits, in milliseconds. The program keeps the defaults;
// tests shorten them for the controllers started and the workers made afterwards.
struct ProtocolTimings : qtkit::Timings<ProtocolTimings>
{
    // A command the register has not acknowledged is sent again this long after it went.
    int addAnswerTimeoutMs = 2000;
    // A result that has not come on the asynchronous channel is asked for this often.
    int resultRequestIntervalMs = 3000;
    // A serial port that does not open is tried again this long after.
    int reopenIntervalMs = 15000;
    // How long a stop waits for the link's thread before it gives the link up; the program's
    // end waits as long again for the links given up before.
    int linkStopWaitMs = 3000;
    // The program's bound for an answer. A register that has left a command without its
    // result, or a clear of its task buffer without an answer, this long after it went out
    // does not answer: the link is given up. A connection that is not made within it is
    // given up too.
    int noAnswerMs = 15000;
};
