#pragma once

// What the device service page tests share: the root's scripted register and prompts, the
// page's widgets by object name, and a wait for the command queue to run empty.

#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/ventrixtestroot.h"

#include <QSignalSpy>
#include <QWidget>

namespace pagetest {

using ventrixtest::child;
using ventrixtest::chooseItem;
using ventrixtest::press;
using ventrixtest::typeInto;

// For everything that goes through the register link: generous on a loaded machine.
constexpr int LongWaitMs = 30000;
// The page base's timing in these tests: quick state re-reads, and a restart long enough
// never to cut into a mode change under way on a loaded machine.
constexpr int QuickRereadMs = 20;
constexpr int NoRestartMs = 600000;

inline ScriptedRegisterController &reg()
{
    return ventrixtest::scriptedRegister();
}

inline PromptRecorder &prompts()
{
    return ventrixtest::prompts();
}

// Every command queued so far has been answered and handed out: the controller sends one
// command at a time, so the answer to one sent last comes after all of theirs.
inline bool drained()
{
    QSignalSpy states(&reg(), &FrCommandsController::frStateReceived);
    reg().sendGetFrStateCommand(true);
    return states.wait(LongWaitMs);
}

// Starts a test with an empty task buffer and nothing recorded. The link stays up between
// tests: a new one per test could hear the old one go down only after it is up itself.
inline bool startClean()
{
    reg().clearScript();
    QSignalSpy cleared(&reg(), &FrCommandsController::clearBufferComplete);
    reg().sendClearBufferCommand();
    if (!cleared.wait(LongWaitMs))
        return false;
    reg().forget();
    prompts().clear();
    return true;
}

} // namespace pagetest
