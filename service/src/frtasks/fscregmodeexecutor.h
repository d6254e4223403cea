#pragma once

#include "frtasks/fscbasemodeexecutor.h"

#include "taxpapers/basecheck.h"

// Mode 1, registration: one check at a time is opened, filled with positions, discounts,
// payments and fiscal tags, and closed (handed on to the remote fiscal server through the
// bus proxy) or cancelled.
//
// The check being built lives in a process-wide slot, together with the buffer of the tag
// fragments that 0xE8 brings and the mark of a tag block opened with 0xEA; one mutex, the
// registration mode's, guards the three. Handlers test a copy of the check outside the mutex
// (FscRegAdmission) and change the check itself under it; nothing else is locked while it is
// held.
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
};
