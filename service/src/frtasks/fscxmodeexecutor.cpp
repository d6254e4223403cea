/*
 * Answers the report without clearing with result 0 at once and passes each other command to the
 * base executor, while the code filter admits that report besides the common commands.
 */
#include "frtasks/fscxmodeexecutor.h"

#include "vornframe/frprotocol.h"

bool FscXModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    if (cmd.code() == FrCommand::ReportWithoutClearing)
        return report(cmd);
    return FscBaseModeExecutor::execModeCmd(cmd);
}

bool FscXModeExecutor::isModeCmd(quint8 code) const
{
    return code == FrCommand::ReportWithoutClearing || isCommonCmd(code);
}

bool FscXModeExecutor::report(core::FrCmd &cmd)
{
    // Every report type gives the same answer.
    return answer(cmd, 0);
}
