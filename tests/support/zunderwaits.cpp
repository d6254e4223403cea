#include "support/zunderwaits.h"

#include "zunderclient/zundertimings.h"

void setZunderWaits(int answerMs, int registrationMs)
{
    core::ZunderTimings timings;
    timings.answerWaitMs = answerMs;
    timings.registrationWaitMs = registrationMs;
    core::ZunderTimings::setCurrent(timings);
}
