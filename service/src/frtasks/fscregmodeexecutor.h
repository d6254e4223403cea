#pragma once

#include "frtasks/fscbasemodeexecutor.h"

#include "taxpapers/basecheck.h"

// Mode 1, registration, and the one open check of the process. The check lives in a
// process-wide slot guarded by the registration mode's own mutex; everything outside the
// mode works on copies of it.
//
// The mode's own commands (opening, filling, paying, closing and cancelling a check) are
// added to this class; until then mode 1 serves the common commands only.
class FscRegModeExecutor : public FscBaseModeExecutor
{
public:
    using FscBaseModeExecutor::FscBaseModeExecutor;

    // A copy of the check in the slot, opened or not; null when the slot is empty.
    static fiscal::PBaseCheck currentCheck();
    // Whether the slot holds a check that is open, without copying it.
    static bool isCheckOpened();
};
