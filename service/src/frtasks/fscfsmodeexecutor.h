#pragma once

#include "frtasks/fscbasemodeexecutor.h"

// Mode 6, fiscal-storage access. The fiscal storage is the remote fiscal server's, so its
// readings, reports, archive closing and activation are answered with success and change
// nothing. Fiscal-tag fragments (0xE8) are kept, until the mode is left, in a process-wide
// buffer with a mutex of its own, and 0xE9 reads them back.
class FscFsModeExecutor : public FscBaseModeExecutor
{
public:
    using FscBaseModeExecutor::FscBaseModeExecutor;

    // Empties the fragment buffer: what the client sent in the mode goes with it.
    bool canExitMode() override;

protected:
    bool execModeCmd(core::FrCmd &cmd) override;
    bool isModeCmd(quint8 code) const override;

private:
    bool activate(core::FrCmd &cmd);
    bool writeProperty(core::FrCmd &cmd);
    bool readProperty(core::FrCmd &cmd);
};
