#pragma once

#include "qtkit/timings.h"

// How long the configurator's pages wait, in milliseconds, all in one place. The program
// keeps the defaults; the test build shortens them for the pages built afterwards.
struct VentrixTimings : qtkit::Timings<VentrixTimings>
{
    // After an exit from a mode or an entry into one, the register's state is read again
    // this much later.
    int stateRereadMs = 1000;
    // A mode change that has not ended starts over this long after its last start.
    int modeRestartMs = 5000;
    // The register gives no sign that a batch of device-table cells is complete: a read or a
    // write phase ends this long after the last answer of its kind.
    int phaseEndMs = 1500;
    // A fiscal-tag block whose answers stay away this long is sent again.
    int rekvRepeatMs = 5000;
    // How often the fiscalisation page looks at the fiscal storage's status object.
    int serialUpdateMs = 5000;
    // How often the services strip asks the services manager for its state.
    int servicesPollMs = 2000;
    // A receipt announcement that stops without a line end and without closing the
    // connection is complete once the writer has paused this long.
    int announcementPauseMs = 500;
    // While the last-receipt page cannot listen for receipt pictures (their socket's name is
    // held by something else), it tries again this often.
    int receiptServerRetryMs = 5000;
};
