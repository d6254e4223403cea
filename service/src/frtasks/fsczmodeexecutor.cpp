/*
 * Gives the report with clearing and the common clearing one and the same immediate answer, result
 * 0, and leaves each other command to the base executor.
 */
#include "frtasks/fsczmodeexecutor.h"

#include "vornframe/frprotocol.h"

bool FscZModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    if (cmd.code() == FrCommand::ReportWithClearing || cmd.code() == FrCommand::CommonClearing)
        return report(cmd);
    return FscBaseModeExecutor::execModeCmd(cmd);
}

bool FscZModeExecutor::isModeCmd(quint8 code) const
{
    return code == FrCommand::ReportWithClearing || code == FrCommand::CommonClearing
           || isCommonCmd(code);
}

bool FscZModeExecutor::report(core::FrCmd &cmd)
{
    return answer(cmd, 0);
}
