#pragma once

#include "frtasks/fscbasemodeexecutor.h"

// Mode 4, programming: reads and writes single cells of the device tables. A written
// cell is in the table's file at once, where every later reader finds it.
class FscProgrammingModeExecutor : public FscBaseModeExecutor
{
public:
    using FscBaseModeExecutor::FscBaseModeExecutor;

protected:
    bool execModeCmd(core::FrCmd &cmd) override;
    bool isModeCmd(quint8 code) const override;

private:
    bool readTableCell(core::FrCmd &cmd);
    bool writeTableCell(core::FrCmd &cmd);
};
