#include "frtasks/fscxmodeexecutor.h"

namespace {
constexpr quint8 REPORT_WITHOUT_CLEARING = 0x67;
}

bool FscXModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    if (cmd.code() == REPORT_WITHOUT_CLEARING)
        return report(cmd);
    return FscBaseModeExecutor::execModeCmd(cmd);
}

bool FscXModeExecutor::isModeCmd(quint8 code) const
{
    return code == REPORT_WITHOUT_CLEARING || isCommonCmd(code);
}

bool FscXModeExecutor::report(core::FrCmd &cmd)
{
    // Every report type gives the same answer.
    return answer(cmd, 0);
}
