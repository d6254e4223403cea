#include "frtasks/fsczmodeexecutor.h"

namespace {
constexpr quint8 REPORT_WITH_CLEARING = 0x5A;
constexpr quint8 COMMON_CLEARING = 0x77;
} // namespace

bool FscZModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    if (cmd.code() == REPORT_WITH_CLEARING || cmd.code() == COMMON_CLEARING)
        return report(cmd);
    return FscBaseModeExecutor::execModeCmd(cmd);
}

bool FscZModeExecutor::isModeCmd(quint8 code) const
{
    return code == REPORT_WITH_CLEARING || code == COMMON_CLEARING || isCommonCmd(code);
}

bool FscZModeExecutor::report(core::FrCmd &cmd)
{
    return answer(cmd, 0);
}
