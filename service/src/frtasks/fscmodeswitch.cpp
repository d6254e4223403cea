#include "frtasks/fscmodeswitch.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscfsmodeexecutor.h"
#include "frtasks/fscprogrammingmodeexecutor.h"
#include "frtasks/fscregmodeexecutor.h"
#include "frtasks/fscxmodeexecutor.h"
#include "frtasks/fsczmodeexecutor.h"

#include "vorncore/frpasswords.h"
#include "vornframe/frprotocol.h"
#include "zunderclient/cashier.h"

namespace {

constexpr quint8 SELECT_MODE = 0;
// Factory number entry, sub-mode 1: the one state from which a mode is entered directly.
constexpr quint8 DIRECT_ENTRY_STATE = 0x51;

using Factory = FscBaseModeExecutor *(*)(VornPrinterProxy *, VornRelaydProxy *);

template<class Executor>
FscBaseModeExecutor *make(VornPrinterProxy *printerProxy, VornRelaydProxy *relaydProxy)
{
    return new Executor(printerProxy, relaydProxy);
}

// Executors by mode. The select mode, the factory number entry (5) and the additional
// mode (7) take the common commands only.
const Factory FACTORIES[FscModeSwitch::LAST_MODE + 1] = {
        make<FscBaseModeExecutor>, // 0 select
        make<FscRegModeExecutor>, // 1 registration
        make<FscXModeExecutor>, // 2 reports without clearing
        make<FscZModeExecutor>, // 3 reports with clearing
        make<FscProgrammingModeExecutor>, // 4 programming
        make<FscBaseModeExecutor>, // 5 factory number entry
        make<FscFsModeExecutor>, // 6 fiscal-storage access
        make<FscBaseModeExecutor>, // 7 additional
};

} // namespace

QSharedPointer<FscBaseModeExecutor> FscModeSwitch::createExecutor(VornPrinterProxy *printerProxy,
                                                                  VornRelaydProxy *relaydProxy)
{
    const int mode = FscDeviceState::snapshot().mode();
    const Factory factory = mode <= LAST_MODE ? FACTORIES[mode] : make<FscBaseModeExecutor>;
    return QSharedPointer<FscBaseModeExecutor>(factory(printerProxy, relaydProxy));
}

core::FrCmd::Result FscModeSwitch::exitMode(VornPrinterProxy *printerProxy,
                                            VornRelaydProxy *relaydProxy)
{
    FscDeviceState state = FscDeviceState::snapshot();
    if (state.mode() == SELECT_MODE)
        return 0;
    if (isBusyState(state.state()) || !createExecutor(printerProxy, relaydProxy)->canExitMode())
        return FrResult::NotInThisMode;
    state.setMode(SELECT_MODE);
    state.setCashierNumber(0);
    return 0;
}

core::FrCmd::Result FscModeSwitch::setMode(core::Cashier &cashier, quint8 mode, quint32 password,
                                           VornPrinterProxy *printerProxy,
                                           VornRelaydProxy *relaydProxy)
{
    FscDeviceState state = FscDeviceState::snapshot();
    if (mode == state.mode())
        return 0;
    if (mode == SELECT_MODE)
        return exitMode(printerProxy, relaydProxy);
    // The register has no mode above the last: the state byte would not even hold some
    // of them, and no state of those modes could be left again.
    if (mode > LAST_MODE)
        return FrResult::ModeLocked;
    if (state.mode() != SELECT_MODE && state.state() != DIRECT_ENTRY_STATE)
        return FrResult::ModeLocked;
    const core::Cashier found = cashierByPassword(password);
    if (!found.isValid())
        return FrResult::WrongPassword;
    cashier = found;
    state.setMode(mode);
    state.setCashierNumber(found.number());
    return 0;
}

core::Cashier FscModeSwitch::cashierByPassword(quint32 password)
{
    core::FrPasswords passwords;
    passwords.load();
    return passwords.cashierByPassword(password);
}

bool FscModeSwitch::isBusyState(quint8 state)
{
    switch (state) {
    case 0x22:
    case 0x32:
    case 0x36:
    case 0x51:
    case 0x71:
    case 0x75:
    case 0x76:
    case 0x77:
    case 0x79:
    case 0x7A:
    case 0x7B:
    case 0x7C:
        return true;
    default:
        // Registration with a payment or more under way, and everything from 0x7E up.
        return (state >= 0x14 && state <= 0x1F) || state >= 0x7E;
    }
}
