#pragma once

#include "zunderclient/zundertimings.h"

// The waits of the fiscal core's clients for the calls that start while this lives; the
// waits in force before come back when it goes. For calls that get no answer (a silent
// fiscal core, a paused or absent broker): a call that is answered keeps the program's
// wait, which ends as soon as the answer comes, so that the test holds on a busy machine.
// The broker answers every object load and write, so their wait changes only when asked.
//
//     m_bus.zunder.ignore("getvornport");
//     {
//         const ZunderWaits silence(ZunderWaits::SilenceMs);
//         press(page, "pbReload"); // getvornport fails after SilenceMs
//     }
class ZunderWaits
{
public:
    enum Scope { Commands, CommandsAndObjects };

    // Long enough to show that a call waits, short enough to sit out often.
    static constexpr int SilenceMs = 500;
    // Longer than a test may run: a call that waits for it shows as a hang.
    static constexpr int EndlessMs = 600000;

    explicit ZunderWaits(int msecs, Scope scope = Commands);
    ~ZunderWaits();
    ZunderWaits(const ZunderWaits &) = delete;
    ZunderWaits &operator=(const ZunderWaits &) = delete;

private:
    const core::ZunderTimings m_before;
};
