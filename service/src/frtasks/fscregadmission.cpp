#include "frtasks/fscregadmission.h"

#include "qtkit/fixnumber.h"
#include "taxpapers/check.h"
#include "taxpapers/checkdiscount.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtypeandmodes.h"
#include "vornframe/frprotocol.h"

namespace {

// Bit of FscDeviceState::stateFlags: the shift is open.
constexpr int SHIFT_OPEN = 0x02;

// Payment method of a position that must stay alone in its check.
constexpr quint8 METHOD_ALONE = 7;
constexpr quint8 EXPENSE_RETURN_CHECK_TYPE = 5;

// The largest percentage a discount may take.
const qtkit::FixNumber MAX_PERCENT(100, qint64(9998));
// The largest check total in kopecks: what the register's seven-byte sums carry. Far below
// the 64-bit range, so that no sum of a check can overflow.
constexpr qint64 MAX_TOTAL_KOPECKS = 99999999999999;
const qtkit::FixNumber MAX_TOTAL(100, MAX_TOTAL_KOPECKS);
constexpr qint64 QUANTITY_SCALE = 1000;

fiscal::Check *saleCheck(const fiscal::PBaseCheck &check)
{
    return dynamic_cast<fiscal::Check *>(check.data());
}

// Whether price times quantity stays within a check total, found without multiplying: the
// product of what a client may send does not fit 64 bits. The position holds its price in
// kopecks and its quantity in thousandths.
bool costFits(const fiscal::CheckOperation &position)
{
    return position.price().value()
           <= MAX_TOTAL_KOPECKS * QUANTITY_SCALE / position.quantity().value();
}

// The tests of a position that do not depend on the check: name, price, quantity, its own
// discount, section and tax. Completes the section, its name, the tax number and the tax tag.
core::FrCmd::Result completePosition(fiscal::CheckOperation &position)
{
    if (position.itemName().isEmpty())
        return FrResult::WrongProduct;
    if (position.price().value() <= 0)
        return FrResult::WrongSum;
    if (position.quantity().value() <= 0)
        return FrResult::WrongQuantity;
    if (!costFits(position))
        return FrResult::MultiplicationOverflow;
    // The position's own discount keeps to the rules of a discount on the last position.
    if (position.discount().percent() ? position.discount().value() > MAX_PERCENT
                                      : position.discount().value() > position.cost())
        return FrResult::WrongDiscount;

    core::FrSectionsTable sections;
    sections.load();
    const int section = position.section() != 0 ? position.section() : 1;
    int sectionTax = 0;
    if (!sections.getSectionTax(section, sectionTax))
        return FrResult::WrongSection;
    if (position.section() != 0) {
        QString name;
        if (!sections.getSectionName(section, name))
            return FrResult::WrongSection;
        position.setSectionName(name);
    } else {
        position.setSectionName(QString());
        position.setSection(1);
    }
    if (position.taxNumber() == 0)
        position.setTaxNumber(sectionTax);
    const fiscal::PropertyTag taxTag = fiscal::CheckOperation::taxTagOf(position.taxNumber());
    if (taxTag == fiscal::PropertyTag(0))
        return FrResult::WrongTax;
    position.setTaxTag(taxTag);
    return FrResult::Ok;
}

} // namespace

FscRegAdmission::FscRegAdmission(const fiscal::PBaseCheck &check, quint8 state, int stateFlags)
    : m_check(check)
    , m_state(state)
    , m_stateFlags(stateFlags)
{ }

bool FscRegAdmission::isOpen() const
{
    return m_check && m_check->isOpened();
}

core::FrCmd::Result FscRegAdmission::canOpenCheck(quint8 checkType) const
{
    if (!(m_stateFlags & SHIFT_OPEN))
        return FrResult::NotInThisMode;
    if (!fiscal::VALID_CHECK_TYPES.contains(checkType))
        return FrResult::WrongCheckType;
    if (isOpen())
        return FrResult::CheckOpen;
    return FrResult::Ok;
}

core::FrCmd::Result FscRegAdmission::canCloseCheck(quint8 moneyType,
                                                   const qtkit::FixNumber &sum) const
{
    if (m_state != Registration && m_state != Paying)
        return FrResult::NotInThisMode;
    if (!isOpen())
        return FrResult::CheckClosed;

    // From here on every failed test sets its code: the last one is the answer.
    core::FrCmd::Result result = FrResult::Ok;
    if (!fiscal::isKnownMoneyType(moneyType)) {
        result = FrResult::WrongMoneyType;
    } else if (sum.value() > 0) {
        const bool income = m_check->type() == fiscal::PaymentTypeIncome;
        if (income && sum < m_check->balance())
            result = FrResult::PaymentsBelowTotal;
        if (!income)
            result = FrResult::TotalOverflow;
        if (moneyType != fiscal::MoneyTypeCash && sum > m_check->balance())
            result = FrResult::TotalOverflow;
    } else if (m_check->type() == fiscal::PaymentTypeIncome
               && m_check->paymentState() == fiscal::BaseCheck::PaymentDue
               && !m_check->payments().isEmpty()) {
        result = FrResult::PaymentsBelowTotal;
    }
    if (!m_check->hasOperations() || m_check->operationsTotal().value() <= 0)
        result = FrResult::CheckOpen;
    const QList<fiscal::CheckOperation> positions = m_check->operations();
    if (positions.size() > 1) {
        for (const fiscal::CheckOperation &position : positions) {
            if (position.method() == METHOD_ALONE)
                result = FrResult::MoreThanOneRegistration;
        }
    }
    return result;
}

core::FrCmd::Result FscRegAdmission::canStartPosition() const
{
    if (m_state != Registration)
        return FrResult::NotInThisMode;
    if (!isOpen())
        return FrResult::CheckClosed;
    if (m_check->hasOperations() && m_check->operations().last().method() == METHOD_ALONE)
        return FrResult::MoreThanOneRegistration;
    // A correction check takes one position.
    if (m_check->checkType() > LastSaleCheckType && m_check->hasOperations())
        return FrResult::MoreThanOneRegistration;
    return FrResult::Ok;
}

core::FrCmd::Result FscRegAdmission::canAddPosition(fiscal::CheckOperation &position) const
{
    core::FrCmd::Result result = canStartPosition();
    if (result == FrResult::Ok)
        result = completePosition(position);
    if (result == FrResult::Ok && m_check->operationsTotal() + position.total() > MAX_TOTAL)
        result = FrResult::TotalOverflow;
    return result;
}

core::FrCmd::Result FscRegAdmission::canStornoPosition(fiscal::CheckOperation &position) const
{
    if (m_state != Registration)
        return FrResult::NotInThisMode;
    if (!isOpen())
        return FrResult::CheckClosed;
    if (!m_check->hasOperations() || m_check->checkType() > LastSaleCheckType)
        return FrResult::StornoImpossible;
    const core::FrCmd::Result result = completePosition(position);
    if (result != FrResult::Ok)
        return result;
    const fiscal::CheckOperation sold = m_check->findOperation(position);
    if (!sold.equil(position))
        return FrResult::NotSold;
    if (sold.quantity() < position.quantity())
        return FrResult::StornoQuantityTooBig;
    return FrResult::Ok;
}

// Whether the check takes a discount at all: an open sale check with positions whose
// discounts are not blocked.
core::FrCmd::Result FscRegAdmission::takesDiscounts() const
{
    if (!isOpen())
        return FrResult::CheckClosed;
    if (!m_check->hasOperations() || !saleCheck(m_check) || m_check->discountsBlocked())
        return FrResult::DiscountImpossible;
    return FrResult::Ok;
}

core::FrCmd::Result FscRegAdmission::canAddCheckDiscount(
        const fiscal::CheckDiscount &discount) const
{
    const core::FrCmd::Result result = takesDiscounts();
    if (result != FrResult::Ok)
        return result;
    if (saleCheck(m_check)->hasCheckDiscount())
        return FrResult::RepeatedDiscount;
    if (discount.percent() && discount.value() > MAX_PERCENT)
        return FrResult::WrongDiscount;
    return FrResult::Ok;
}

core::FrCmd::Result FscRegAdmission::canAddPositionDiscount(fiscal::CheckDiscount &discount) const
{
    core::FrCmd::Result result = takesDiscounts();
    if (result == FrResult::Ok) {
        const fiscal::CheckOperation last = m_check->operations().last();
        if (saleCheck(m_check)->hasCheckDiscount() || last.hasDiscount())
            result = FrResult::RepeatedDiscount;
        else if (discount.percent() ? discount.value() > MAX_PERCENT
                                    : discount.value() > last.total())
            result = FrResult::WrongDiscount;
    }

    // The discount is one of the register's own: its name and kind come from table 14,
    // whatever the tests above found.
    core::FrDiscountsTable discounts;
    discounts.load();
    fiscal::CheckDiscount known;
    if (!discounts.getDiscount(discount.type(), known))
        return FrResult::DiscountImpossible;
    discount.setName(known.name());
    discount.setIsDiscount(known.isDiscount());
    return result;
}

core::FrCmd::Result FscRegAdmission::canPay(const fiscal::CheckPayment &payment) const
{
    if (m_state != Registration && m_state != Paying)
        return FrResult::NotInThisMode;
    if (!isOpen())
        return FrResult::CheckClosed;
    const fiscal::MoneyType moneyType = payment.moneyType();
    const qtkit::FixNumber sum = payment.sum();
    if (!m_check->hasOperations() || m_check->paymentState() != fiscal::BaseCheck::PaymentDue)
        return FrResult::PaymentsOverflow;
    // Only cash may be paid beyond the amount due: it gives change.
    if (moneyType != fiscal::MoneyTypeCash && sum > m_check->balance())
        return FrResult::PaymentsOverflow;
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    if (typeAndModes.moneyTypePolicy(moneyType) == 0)
        return FrResult::WrongMoneyType;
    if (m_check->type() == fiscal::PaymentTypeIncomeReturn
        || m_check->type() == fiscal::PaymentTypeExpense) {
        return sum > m_check->balance() ? FrResult::PaymentsOverflow : FrResult::Ok;
    }
    if (m_check->checkType() == EXPENSE_RETURN_CHECK_TYPE && sum > m_check->balance())
        return FrResult::PaymentsOverflow;
    return FrResult::Ok;
}

core::FrCmd::Result FscRegAdmission::canStornoPayment(const fiscal::CheckPayment &payment) const
{
    if (m_state != Paying)
        return FrResult::NotInThisMode;
    if (!isOpen())
        return FrResult::CheckClosed;
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    if (typeAndModes.moneyTypePolicy(payment.moneyType()) == 0)
        return FrResult::WrongMoneyType;
    if (m_check->payment(payment.moneyType()).sum() < payment.sum())
        return FrResult::StornoSumTooBig;
    return FrResult::Ok;
}
