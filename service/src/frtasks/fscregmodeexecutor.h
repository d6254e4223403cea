#pragma once

#include "frtasks/fscbasemodeexecutor.h"

#include "taxpapers/basecheck.h"

namespace fiscal {
class CheckDiscount;
class CheckOperation;
class CheckPayment;
} // namespace fiscal
namespace qtkit {
class FixNumber;
}

// Mode 1, registration: one check at a time is opened, filled with positions, discounts,
// payments and fiscal tags, and closed (handed on to the remote fiscal server through the
// bus proxy) or cancelled.
//
// The check being built lives in a process-wide slot, together with the buffer of the tag
// fragments that 0xE8 brings and the mark of a tag block opened with 0xEA; one mutex, the
// registration mode's, guards the three. Handlers test a copy of the check outside the mutex
// and change the check itself under it; nothing else is locked while it is held.
//
// Bit 0 of a command's "flags" asks for the checks only: the answer is what the command would
// answer, and nothing changes.
class FscRegModeExecutor : public FscBaseModeExecutor
{
public:
    using FscBaseModeExecutor::FscBaseModeExecutor;

    // Not while a payment is under way.
    bool canExitMode() override;

    // A copy of the check in the slot, open or not; null when the slot is empty. Changes of
    // the copy never reach the slot.
    static fiscal::PBaseCheck currentCheck();
    // Whether the slot holds an open check. lock false is for callers that hold the
    // registration mode's mutex already.
    static bool isCheckOpened(bool lock = true);

protected:
    bool execModeCmd(core::FrCmd &cmd) override;
    bool isModeCmd(quint8 code) const override;
    // While a check is open, text lines belong to it and a ticket end is nothing to print.
    bool finishTicket(core::FrCmd &cmd) override;
    bool printText(core::FrCmd &cmd) override;

private:
    // Handlers: each answers the command and returns true for result 0.
    bool openCheck(core::FrCmd &cmd);
    bool closeCheck(core::FrCmd &cmd);
    bool cancelCheck(core::FrCmd &cmd);
    bool addPosition(core::FrCmd &cmd);
    bool positionStorno(core::FrCmd &cmd);
    // 0x43 on the whole check, 0xBA on its last position.
    bool addDiscount(core::FrCmd &cmd, bool onCheck);
    bool cancelDiscount(core::FrCmd &cmd);
    bool pay(core::FrCmd &cmd);
    bool paymentStorno(core::FrCmd &cmd);
    bool openPropertyBlock(core::FrCmd &cmd);
    bool writeProperty(core::FrCmd &cmd);
    bool addPositionWithProperties(core::FrCmd &cmd);

    // Checks: each starts from result 0, sets the code of a failed test and returns true
    // while the result is 0. Those taking a position or a discount complete it from the
    // device tables.
    bool canOpenCheck(core::FrCmd::Result &result, quint8 checkType) const;
    bool canCloseCheck(core::FrCmd::Result &result, quint8 moneyType,
                       const qtkit::FixNumber &sum) const;
    bool canStartPosition(core::FrCmd::Result &result) const;
    bool canAddPosition(core::FrCmd::Result &result, fiscal::CheckOperation &position) const;
    bool canStornoPosition(core::FrCmd::Result &result, fiscal::CheckOperation &position) const;
    bool canAddCheckDiscount(core::FrCmd::Result &result,
                             const fiscal::CheckDiscount &discount) const;
    bool canAddPositionDiscount(core::FrCmd::Result &result, fiscal::CheckDiscount &discount) const;
    // These two answer the command themselves when they fail.
    bool canPay(core::FrCmd &cmd) const;
    bool canStornoPayment(core::FrCmd &cmd, const fiscal::CheckPayment &payment) const;
    // Whether the check can take the payment: its amount against what is due for the kind of
    // check and the money type, and the money type against table 2.
    bool tryPayment(core::FrCmd::Result &result, const fiscal::CheckPayment &payment) const;
};
