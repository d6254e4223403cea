/*
 * Moves the register between its modes and picks the object that runs commands in the current one.
 * Each operation starts from a fresh snapshot of FscDeviceState and keeps nothing between calls.
 * setMode passes a request for the select mode on to exitMode, which asks the current mode's
 * executor for consent. Other modes are entered only after the cashier's password has been found.
 */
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

using Factory = FscBaseModeExecutor *(*)(VornPrinterProxy *, VornRelaydProxy *);

// A constructor's address cannot be taken, so each instantiation wraps one in a function of the
// single type Factory, which lets the table hold them all.
template<class Executor>
FscBaseModeExecutor *make(VornPrinterProxy *printerProxy, VornRelaydProxy *relaydProxy)
{
    // The caller owns the raw pointer; createExecutor puts it into a QSharedPointer at once.
    return new Executor(printerProxy, relaydProxy);
}

// Executors by mode, in the order of the modes. The select mode, the factory number entry
// and the additional mode take the common commands only.
const Factory FACTORIES[FrMode::Last + 1] = {
        make<FscBaseModeExecutor>, // FrMode::Select
        make<FscRegModeExecutor>, // FrMode::Registration
        make<FscXModeExecutor>, // FrMode::ReportsWithoutClearing
        make<FscZModeExecutor>, // FrMode::ReportsWithClearing
        make<FscProgrammingModeExecutor>, // FrMode::Programming
        make<FscBaseModeExecutor>, // FrMode::FactoryNumberEntry
        make<FscFsModeExecutor>, // FrMode::FiscalStorageAccess
        make<FscBaseModeExecutor>, // FrMode::Additional
};

} // namespace

QSharedPointer<FscBaseModeExecutor> FscModeSwitch::createExecutor(VornPrinterProxy *printerProxy,
                                                                  VornRelaydProxy *relaydProxy)
{
    const int mode = FscDeviceState::snapshot().mode();
    // The mode is used as an index, so it is checked first: a mode above the last would read past
    // the table. Such a mode gets the base executor, which keeps the result non-null.
    const Factory factory = mode <= FrMode::Last ? FACTORIES[mode] : make<FscBaseModeExecutor>;
    return QSharedPointer<FscBaseModeExecutor>(factory(printerProxy, relaydProxy));
}

core::FrCmd::Result FscModeSwitch::exitMode(VornPrinterProxy *printerProxy,
                                            VornRelaydProxy *relaydProxy)
{
    FscDeviceState state = FscDeviceState::snapshot();
    if (state.mode() == FrMode::Select)
        return 0;
    // The busy test comes first, so no executor is built for a busy state. The executor made here
    // serves this one question and is destroyed at the end of the condition.
    if (isBusyState(state.state()) || !createExecutor(printerProxy, relaydProxy)->canExitMode())
        return FrResult::NotInThisMode;
    state.setMode(FrMode::Select);
    // Only the number in the device state is cleared; the caller's Cashier object is out of reach
    // here.
    state.setCashierNumber(0);
    return 0;
}

core::FrCmd::Result FscModeSwitch::setMode(core::Cashier &cashier, quint8 mode, quint32 password,
                                           VornPrinterProxy *printerProxy,
                                           VornRelaydProxy *relaydProxy)
{
    FscDeviceState state = FscDeviceState::snapshot();
    // Asking for the current mode succeeds before the password is looked up, and leaves both the
    // cashier and the state as they are.
    if (mode == state.mode())
        return 0;
    if (mode == FrMode::Select)
        return exitMode(printerProxy, relaydProxy);
    // The register has no mode above the last: the state byte would not even hold some
    // of them, and no state of those modes could be left again.
    if (mode > FrMode::Last)
        return FrResult::ModeLocked;
    // One working mode is not entered straight from another: in registration, a request for
    // programming gets ModeLocked until the mode has been left. The factory number password state
    // is the exception, and exitMode refuses to leave that one because it counts as busy.
    if (state.mode() != FrMode::Select && state.state() != FrBusyState::FactoryNumberPassword)
        return FrResult::ModeLocked;
    // Kept in a local object so that a wrong password leaves the caller's cashier untouched.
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
    case FrBusyState::StatisticsPrinting:
    case FrBusyState::ShiftReportPrinting:
    case FrBusyState::CommonClearingRunning:
    case FrBusyState::FactoryNumberPassword:
    case FrBusyState::TablesClearing:
    case FrBusyState::DateAfterClockFailure:
    case FrBusyState::TimeAfterClockFailure:
    case FrBusyState::Initialisation:
    case FrBusyState::StorageMismatch:
    case FrBusyState::NotInitialised:
    case FrBusyState::DateBeforeLastRecord:
    case FrBusyState::DateConfirmation:
        return true;
    default:
        // The payment states form a range with both ends included, and everything from LockedFrom
        // upwards is busy, so these are compared here rather than listed as cases. The whole state
        // byte is compared: mode 1 with sub-mode 4 arrives as 0x14.
        return (state >= FrBusyState::PaymentsFirst && state <= FrBusyState::PaymentsLast)
               || state >= FrBusyState::LockedFrom;
    }
}
