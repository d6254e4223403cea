/*
 * Replaces the current timings and later puts the saved ones back, so nested instances must end in
 * reverse order.
 */
#include "support/zunderwaits.h"

ZunderWaits::ZunderWaits(int msecs, Scope scope)
    : m_before(core::ZunderTimings::current())
{
    // Starting from the saved values keeps objectWaitMs unchanged under Commands.
    core::ZunderTimings timings = m_before;
    timings.answerWaitMs = msecs;
    timings.registrationWaitMs = msecs;
    if (scope == CommandsAndObjects)
        timings.objectWaitMs = msecs;
    core::ZunderTimings::setCurrent(timings);
}

ZunderWaits::~ZunderWaits()
{
    core::ZunderTimings::setCurrent(m_before);
}
