#pragma once

#include "frtasks/fscbasemodeexecutor.h"

// Mode 3, reports with clearing. The shift is the remote fiscal server's: the Z report
// and the common clearing are answered with success and change nothing here.
class FscZModeExecutor : public FscBaseModeExecutor
{
public:
    using FscBaseModeExecutor::FscBaseModeExecutor;

protected:
    bool execModeCmd(core::FrCmd &cmd) override;
    bool isModeCmd(quint8 code) const override;

private:
    bool report(core::FrCmd &cmd);
};
