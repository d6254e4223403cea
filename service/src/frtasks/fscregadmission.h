#pragma once

#include "vornframe/frcmd.h"

#include "taxpapers/basecheck.h"

namespace fiscal {
class CheckDiscount;
class CheckOperation;
class CheckPayment;
} // namespace fiscal
namespace qtkit {
class FixNumber;
}

// The registration mode's rules on what a command may do to the open check, decided on a
// copy of the check and the device state taken before: nothing here touches the check in
// the slot or takes the registration mode's mutex. Each rule answers with the result code
// of the first test that fails, FrResult::Ok when all pass. Those taking a position or a
// discount complete it from the device tables.
class FscRegAdmission
{
public:
    // State bytes of the mode (mode << 4 | sub-mode).
    static constexpr quint8 Registration = 0x10; // waiting for a check, or filling one
    static constexpr quint8 Paying = 0x14; // a payment taken on the open check
    // Check types above this one are corrections.
    static constexpr quint8 LastSaleCheckType = 6;

    // check may be null (no check at all); stateFlags are those of FscDeviceState.
    FscRegAdmission(const fiscal::PBaseCheck &check, quint8 state, int stateFlags);

    core::FrCmd::Result canOpenCheck(quint8 checkType) const;
    core::FrCmd::Result canCloseCheck(quint8 moneyType, const qtkit::FixNumber &sum) const;
    // A position, or a tag block that will hold one.
    core::FrCmd::Result canStartPosition() const;
    core::FrCmd::Result canAddPosition(fiscal::CheckOperation &position) const;
    core::FrCmd::Result canStornoPosition(fiscal::CheckOperation &position) const;
    core::FrCmd::Result canAddCheckDiscount(const fiscal::CheckDiscount &discount) const;
    core::FrCmd::Result canAddPositionDiscount(fiscal::CheckDiscount &discount) const;
    // The payment's amount against what is due for the kind of check and the money type,
    // and the money type against table 2.
    core::FrCmd::Result canPay(const fiscal::CheckPayment &payment) const;
    core::FrCmd::Result canStornoPayment(const fiscal::CheckPayment &payment) const;

private:
    bool isOpen() const;
    core::FrCmd::Result takesDiscounts() const;

    fiscal::PBaseCheck m_check;
    quint8 m_state;
    int m_stateFlags;
};
