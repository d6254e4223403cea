#pragma once

#include "frtasks/fscbasemodeexecutor.h"

// Mode 2, reports without clearing. The shift totals belong to the remote fiscal server,
// so a report is answered with success and prints nothing.
class FscXModeExecutor : public FscBaseModeExecutor
{
public:
    using FscBaseModeExecutor::FscBaseModeExecutor;

protected:
    bool execModeCmd(core::FrCmd &cmd) override;
    bool isModeCmd(quint8 code) const override;

private:
    bool report(core::FrCmd &cmd);
};
