#pragma once

#include "vornframe/frcmd.h"

#include <QSharedPointer>

class FscBaseModeExecutor;
class VornPrinterProxy;
class VornRelaydProxy;

namespace core {
class Cashier;
}

// The register's mode changes (0x48 leaves the mode, 0x56 enters one with a cashier's
// password) and the choice of the executor for the current mode. The mode lives in the
// device state and the current cashier in the task worker, which is the only caller, so
// the check and the change of a mode need no common lock.
class FscModeSwitch
{
public:
    // A new executor for the current mode; never null.
    static QSharedPointer<FscBaseModeExecutor> createExecutor(VornPrinterProxy *printerProxy,
                                                              VornRelaydProxy *relaydProxy);

    // 0x48: back to the select mode, unless the mode is busy or its executor refuses.
    static core::FrCmd::Result exitMode(VornPrinterProxy *printerProxy,
                                        VornRelaydProxy *relaydProxy);

    // 0x56: on success the cashier whose password it is becomes the current cashier.
    static core::FrCmd::Result setMode(core::Cashier &cashier, quint8 mode, quint32 password,
                                       VornPrinterProxy *printerProxy,
                                       VornRelaydProxy *relaydProxy);

    // The cashier of the password table with that password; not valid when none has it.
    static core::Cashier cashierByPassword(quint32 password);

    // States (mode << 4 | sub-mode) in which the mode cannot be left.
    static bool isBusyState(quint8 state);
};
