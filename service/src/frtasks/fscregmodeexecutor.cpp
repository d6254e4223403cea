#include "frtasks/fscregmodeexecutor.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscpropertybuffer.h"
#include "vornrelaydproxy.h"

#include "qtkit/fixnumber.h"
#include "taxpapers/check.h"
#include "taxpapers/checkdiscount.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/correctioncheck.h"
#include "taxpapers/fiscaldocpropertyfragment.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtypeandmodes.h"
#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {

// State bytes of the mode (mode << 4 | sub-mode).
constexpr quint8 REGISTRATION = 0x10; // waiting for a check, or filling one
constexpr quint8 PAYING = 0x14; // a payment taken on the open check

// Bit of FscDeviceState::stateFlags: the shift is open.
constexpr int SHIFT_OPEN = 0x02;

// Bits of "flags".
constexpr uint CHECK_ONLY = 0x01;
constexpr uint PRINTABLE = 0x02;

// Payment method of a position that must stay alone in its check.
constexpr quint8 METHOD_ALONE = 7;
// Check types from this one up are corrections.
constexpr quint8 LAST_SALE_CHECK_TYPE = 6;
constexpr quint8 EXPENSE_RETURN_CHECK_TYPE = 5;

// The largest percentage a discount may take.
const qtkit::FixNumber MAX_PERCENT(100, qint64(9998));
// The largest check total in kopecks: what the register's seven-byte sums carry. Far below
// the 64-bit range, so that no sum of a check can overflow.
constexpr qint64 MAX_TOTAL_KOPECKS = 99999999999999;
const qtkit::FixNumber MAX_TOTAL(100, MAX_TOTAL_KOPECKS);
constexpr qint64 QUANTITY_SCALE = 1000;

// Text lines that a client may add to one check.
constexpr int MAX_PRINTABLE_LINES = 1000;
constexpr int MAX_PRINTABLE_CHARS = 64 * 1024;

const QString BALANCE_KEY = QStringLiteral("balance");
const QString CHANGE_KEY = QStringLiteral("change");

const QSet<quint8> &modeCommands()
{
    static const QSet<quint8> codes = {FrCommand::OpenShift,
                                       FrCommand::FiscalTagFragment,
                                       FrCommand::OpenCheck,
                                       FrCommand::CloseCheck,
                                       FrCommand::RegisterPosition,
                                       FrCommand::CancelCheck,
                                       FrCommand::CheckDiscount,
                                       FrCommand::CancelDiscount,
                                       FrCommand::PositionDiscount,
                                       FrCommand::CashIn,
                                       FrCommand::CashOut,
                                       FrCommand::Reserved,
                                       FrCommand::Payment,
                                       FrCommand::PaymentStorno,
                                       FrCommand::PositionStorno,
                                       FrCommand::OpenTagBlock,
                                       FrCommand::PositionWithTagBlock};
    return codes;
}

// What outlives a command in mode 1, under the registration mode's mutex.
struct RegModeValues
{
    QMutex mutex;
    fiscal::PBaseCheck check;
    FscPropertyBuffer properties;
    // A tag block opened with 0xEA: complete tags wait in the buffer for its position.
    bool propertyBlock = false;
};

RegModeValues &values()
{
    static RegModeValues instance;
    return instance;
}

bool isOpen(const fiscal::PBaseCheck &check)
{
    return check && check->isOpened();
}

fiscal::Check *saleCheck(const fiscal::PBaseCheck &check)
{
    return dynamic_cast<fiscal::Check *>(check.data());
}

uint flagsOf(const core::FrCmd &cmd)
{
    return cmd.data().value(QStringLiteral("flags")).toUInt();
}

uint typeOf(const core::FrCmd &cmd)
{
    return cmd.data().value(QStringLiteral("type")).toUInt();
}

quint8 currentState()
{
    return FscDeviceState::snapshot().state();
}

void setCurrentState(quint8 state)
{
    FscDeviceState::snapshot().setState(state);
}

fiscal::PaymentType paymentTypeOf(quint8 checkType)
{
    switch (checkType) {
    case 1:
    case 7:
        return fiscal::PaymentTypeIncome;
    case 2:
        return fiscal::PaymentTypeIncomeReturn;
    case 4:
    case 9:
        return fiscal::PaymentTypeExpense;
    case 5:
        return fiscal::PaymentTypeExpenseReturn;
    default:
        return fiscal::PaymentTypeUnknown;
    }
}

// Whether the copy of the check takes a discount at all: an open sale check with positions
// whose discounts are not blocked. Sets the result when it does not.
bool takesDiscounts(core::FrCmd::Result &result, const fiscal::PBaseCheck &check)
{
    result = 0;
    if (!isOpen(check))
        result = FrResult::CheckClosed;
    else if (!check->hasOperations() || !saleCheck(check) || check->discountsBlocked())
        result = FrResult::DiscountImpossible;
    return result == 0;
}

QVariantMap sums(const fiscal::BaseCheck &check)
{
    return {{BALANCE_KEY, check.balance().toMap()}, {CHANGE_KEY, check.change().toMap()}};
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
bool completePosition(core::FrCmd::Result &result, fiscal::CheckOperation &position)
{
    if (position.itemName().isEmpty())
        result = FrResult::WrongProduct;
    else if (position.price().value() <= 0)
        result = FrResult::WrongSum;
    else if (position.quantity().value() <= 0)
        result = FrResult::WrongQuantity;
    else if (!costFits(position))
        result = FrResult::MultiplicationOverflow;
    // The position's own discount keeps to the rules of a discount on the last position.
    else if (position.discount().percent() ? position.discount().value() > MAX_PERCENT
                                           : position.discount().value() > position.cost())
        result = FrResult::WrongDiscount;
    if (result != 0)
        return false;

    core::FrSectionsTable sections;
    sections.load();
    const int section = position.section() != 0 ? position.section() : 1;
    int sectionTax = 0;
    if (!sections.getSectionTax(section, sectionTax)) {
        result = FrResult::WrongSection;
        return false;
    }
    if (position.section() != 0) {
        QString name;
        if (!sections.getSectionName(section, name)) {
            result = FrResult::WrongSection;
            return false;
        }
        position.setSectionName(name);
    } else {
        position.setSectionName(QString());
        position.setSection(1);
    }
    if (position.taxNumber() == 0)
        position.setTaxNumber(sectionTax);
    const fiscal::PropertyTag taxTag = fiscal::CheckOperation::taxTagOf(position.taxNumber());
    if (taxTag == fiscal::PropertyTag(0)) {
        result = FrResult::WrongTax;
        return false;
    }
    position.setTaxTag(taxTag);
    return true;
}

} // namespace

bool FscRegModeExecutor::canExitMode()
{
    const quint8 state = currentState();
    return state < PAYING || state > PAYING + 2;
}

fiscal::PBaseCheck FscRegModeExecutor::currentCheck()
{
    RegModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    return v.check ? v.check->copy() : fiscal::PBaseCheck();
}

bool FscRegModeExecutor::isCheckOpened(bool lock)
{
    RegModeValues &v = values();
    if (!lock)
        return isOpen(v.check);
    QMutexLocker locker(&v.mutex);
    return isOpen(v.check);
}

bool FscRegModeExecutor::isModeCmd(quint8 code) const
{
    if (!isCommonCmd(code) && !modeCommands().contains(code))
        return false;
    const FscDeviceState device = FscDeviceState::snapshot();
    const quint8 state = device.state();
    switch (code) {
    case FrCommand::CheckDiscount:
    case FrCommand::CancelDiscount:
    case FrCommand::PositionDiscount:
    case FrCommand::RegisterPosition:
    case FrCommand::PositionStorno:
        return state == REGISTRATION;
    case FrCommand::CashIn:
    case FrCommand::CashOut:
        return state == REGISTRATION && (device.stateFlags() & SHIFT_OPEN);
    case FrCommand::CloseCheck:
    case FrCommand::CancelCheck:
    case FrCommand::Payment:
        return state == REGISTRATION || state == PAYING;
    case FrCommand::PaymentStorno:
        return state == PAYING;
    case FrCommand::FiscalTagFragment:
        return state == REGISTRATION && isCheckOpened();
    default:
        return true;
    }
}

bool FscRegModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    if (execCommonCmd(cmd))
        return true;
    switch (cmd.code()) {
    case FrCommand::OpenCheck:
        return openCheck(cmd);
    case FrCommand::CloseCheck:
        return closeCheck(cmd);
    case FrCommand::CancelCheck:
        return cancelCheck(cmd);
    case FrCommand::OpenShift:
    case FrCommand::CashIn:
    case FrCommand::CashOut:
        // The remote fiscal server keeps the shifts and the cash: nothing to do here.
        return answer(cmd, 0);
    case FrCommand::RegisterPosition:
        return addPosition(cmd);
    case FrCommand::PositionStorno:
        return positionStorno(cmd);
    case FrCommand::CheckDiscount:
        return addDiscount(cmd, true);
    case FrCommand::PositionDiscount:
        return addDiscount(cmd, false);
    case FrCommand::CancelDiscount:
        return cancelDiscount(cmd);
    case FrCommand::Payment:
        return pay(cmd);
    case FrCommand::PaymentStorno:
        return paymentStorno(cmd);
    case FrCommand::OpenTagBlock:
        return openPropertyBlock(cmd);
    case FrCommand::FiscalTagFragment:
        return writeProperty(cmd);
    case FrCommand::PositionWithTagBlock:
        return addPositionWithProperties(cmd);
    default:
        // FrCommand::Reserved among them: it keeps the refusal of the common dispatch.
        return false;
    }
}

bool FscRegModeExecutor::finishTicket(core::FrCmd &cmd)
{
    if (!isCheckOpened())
        return FscBaseModeExecutor::finishTicket(cmd);
    return answer(cmd, 0);
}

bool FscRegModeExecutor::printText(core::FrCmd &cmd)
{
    const QString text = cmd.data().value(QStringLiteral("text")).toString();
    RegModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    if (!isOpen(v.check)) {
        locker.unlock();
        return FscBaseModeExecutor::printText(cmd);
    }
    const QStringList lines = v.check->printableStrings();
    int chars = 0;
    for (const QString &line : lines)
        chars += line.size();
    const bool fits
            = lines.size() < MAX_PRINTABLE_LINES && chars + text.size() <= MAX_PRINTABLE_CHARS;
    if (fits)
        v.check->addPrintableString(text);
    locker.unlock();
    if (!fits) {
        qWarning() << "Text line refused: the check holds" << lines.size() << "lines of" << chars
                   << "characters";
        return answer(cmd, FrResult::CheckBufferFull);
    }
    return answer(cmd, 0);
}

bool FscRegModeExecutor::openCheck(core::FrCmd &cmd)
{
    resetPrintedLines();
    const uint flags = flagsOf(cmd);
    const quint8 checkType = quint8(typeOf(cmd));
    core::FrCmd::Result result = 0;
    if (canOpenCheck(result, checkType) && !(flags & CHECK_ONLY)) {
        fiscal::PBaseCheck check(
                checkType > LAST_SALE_CHECK_TYPE
                        ? static_cast<fiscal::BaseCheck *>(new fiscal::CorrectionCheck)
                        : static_cast<fiscal::BaseCheck *>(new fiscal::Check));
        check->setPrintable(flags & PRINTABLE);
        check->setIsOpened(true);
        check->setCheckType(checkType);
        check->setType(paymentTypeOf(checkType));
        check->setCashier(cashier().name());
        check->setCashierInn(cashier().inn());

        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        v.properties.clean();
        // A tag block left open by an earlier check would hold back this check's tags.
        v.propertyBlock = false;
        v.check = check;
    }
    return answer(cmd, result);
}

bool FscRegModeExecutor::canOpenCheck(core::FrCmd::Result &result, quint8 checkType) const
{
    result = 0;
    if (!checkPrinter(result, true))
        return false;
    if (!(FscDeviceState::snapshot().stateFlags() & SHIFT_OPEN))
        result = FrResult::NotInThisMode;
    else if (!fiscal::VALID_CHECK_TYPES.contains(checkType))
        result = FrResult::WrongCheckType;
    else if (isCheckOpened())
        result = FrResult::CheckOpen;
    return result == 0;
}

bool FscRegModeExecutor::closeCheck(core::FrCmd &cmd)
{
    resetPrintedLines();
    qWarning() << "CLOSE CHECK";
    const QVariantMap data = cmd.data();
    const uint flags = flagsOf(cmd);
    const quint8 moneyType = quint8(typeOf(cmd));
    qtkit::FixNumber sum(100);
    sum.setMap(data.value(QStringLiteral("sum")).toMap());

    core::FrCmd::Result result = 0;
    if (!canCloseCheck(result, moneyType, sum) || (flags & CHECK_ONLY))
        return answer(cmd, result);
    if (!relaydProxy()) {
        // Without a way on, closing would lose the sale: the check stays open.
        qCritical() << "A check cannot be closed: there is no bus outlet to hand it to";
        return answer(cmd, FrResult::NotInThisMode);
    }

    // The closing payment goes on a copy: until the check is safely on disk, the open
    // check stays as it was, so that the client can try again or cancel.
    fiscal::PBaseCheck closed;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        closed = v.check->copy();
    }
    fiscal::CheckPayment payment;
    payment.setMoneyType(fiscal::MoneyType(moneyType));
    payment.setSum(sum.value() > 0 ? sum : closed->balance());
    // A check paid in full before has nothing due: a payment of nothing is no payment.
    if (payment.sum().value() > 0)
        closed->addPayment(payment);
    if (!relaydProxy()->registerCheck(closed))
        return answer(cmd, FrResult::StorageError);
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        v.check.reset();
    }
    setCurrentState(REGISTRATION);
    return answer(cmd, 0);
}

bool FscRegModeExecutor::canCloseCheck(core::FrCmd::Result &result, quint8 moneyType,
                                       const qtkit::FixNumber &sum) const
{
    result = 0;
    if (!checkPrinter(result, true))
        return false;
    const quint8 state = currentState();
    if (state != REGISTRATION && state != PAYING) {
        result = FrResult::NotInThisMode;
        return false;
    }
    const fiscal::PBaseCheck check = currentCheck();
    if (!isOpen(check)) {
        result = FrResult::CheckClosed;
        return false;
    }

    // From here on every failed test sets its code: the last one is the answer.
    if (!fiscal::isKnownMoneyType(moneyType)) {
        result = FrResult::WrongMoneyType;
    } else if (sum.value() > 0) {
        const bool income = check->type() == fiscal::PaymentTypeIncome;
        if (income && sum < check->balance())
            result = FrResult::PaymentsBelowTotal;
        if (!income)
            result = FrResult::TotalOverflow;
        if (moneyType != fiscal::MoneyTypeCash && sum > check->balance())
            result = FrResult::TotalOverflow;
    } else if (check->type() == fiscal::PaymentTypeIncome
               && check->paymentState() == fiscal::BaseCheck::PaymentDue
               && !check->payments().isEmpty()) {
        result = FrResult::PaymentsBelowTotal;
    }
    if (!check->hasOperations() || check->operationsTotal().value() <= 0)
        result = FrResult::CheckOpen;
    const QList<fiscal::CheckOperation> positions = check->operations();
    if (positions.size() > 1) {
        for (const fiscal::CheckOperation &position : positions) {
            if (position.method() == METHOD_ALONE)
                result = FrResult::MoreThanOneRegistration;
        }
    }
    return result == 0;
}

bool FscRegModeExecutor::cancelCheck(core::FrCmd &cmd)
{
    const quint8 state = currentState();
    if (state != REGISTRATION && state != PAYING)
        return answer(cmd, FrResult::NotInThisMode);
    core::FrCmd::Result result = 0;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        if (!isOpen(v.check))
            result = FrResult::CheckClosed;
        v.check.reset();
    }
    setCurrentState(REGISTRATION);
    return answer(cmd, result);
}

bool FscRegModeExecutor::addPosition(core::FrCmd &cmd)
{
    fiscal::CheckOperation position;
    position.setMap(cmd.data());
    core::FrCmd::Result result = 0;
    if (canAddPosition(result, position) && !(flagsOf(cmd) & CHECK_ONLY)) {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        // A position registered on its own ends a tag block without its tags.
        v.propertyBlock = false;
        v.properties.clean();
        v.check->addOperation(position);
    }
    return answer(cmd, result);
}

bool FscRegModeExecutor::canStartPosition(core::FrCmd::Result &result) const
{
    result = 0;
    if (currentState() != REGISTRATION) {
        result = FrResult::NotInThisMode;
        return false;
    }
    const fiscal::PBaseCheck check = currentCheck();
    if (!isOpen(check))
        result = FrResult::CheckClosed;
    else if (check->hasOperations() && check->operations().last().method() == METHOD_ALONE)
        result = FrResult::MoreThanOneRegistration;
    // A correction check takes one position.
    else if (check->checkType() > LAST_SALE_CHECK_TYPE && check->hasOperations())
        result = FrResult::MoreThanOneRegistration;
    return result == 0;
}

bool FscRegModeExecutor::canAddPosition(core::FrCmd::Result &result,
                                        fiscal::CheckOperation &position) const
{
    if (!canStartPosition(result) || !completePosition(result, position))
        return false;
    const fiscal::PBaseCheck check = currentCheck();
    if (check->operationsTotal() + position.total() > MAX_TOTAL)
        result = FrResult::TotalOverflow;
    return result == 0;
}

bool FscRegModeExecutor::positionStorno(core::FrCmd &cmd)
{
    fiscal::CheckOperation position;
    position.setMap(cmd.data());
    core::FrCmd::Result result = 0;
    if (canStornoPosition(result, position) && !(flagsOf(cmd) & CHECK_ONLY)) {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        v.check->stornoOperation(position);
        v.properties.clean();
    }
    return answer(cmd, result);
}

bool FscRegModeExecutor::canStornoPosition(core::FrCmd::Result &result,
                                           fiscal::CheckOperation &position) const
{
    result = 0;
    if (currentState() != REGISTRATION) {
        result = FrResult::NotInThisMode;
        return false;
    }
    const fiscal::PBaseCheck check = currentCheck();
    if (!isOpen(check))
        result = FrResult::CheckClosed;
    else if (!check->hasOperations() || check->checkType() > LAST_SALE_CHECK_TYPE)
        result = FrResult::StornoImpossible;
    if (result != 0 || !completePosition(result, position))
        return false;
    const fiscal::CheckOperation sold = check->findOperation(position);
    if (!sold.equil(position))
        result = FrResult::NotSold;
    else if (sold.quantity() < position.quantity())
        result = FrResult::StornoQuantityTooBig;
    return result == 0;
}

bool FscRegModeExecutor::addDiscount(core::FrCmd &cmd, bool onCheck)
{
    // "type" 0 is the discount on the whole check (0x43), 1 the one on the last position
    // (0xBA).
    if (typeOf(cmd) != (onCheck ? 0 : 1))
        return answer(cmd, FrResult::DiscountImpossible);
    fiscal::CheckDiscount discount;
    discount.setMap(cmd.data());
    core::FrCmd::Result result = 0;
    const bool passed = onCheck ? canAddCheckDiscount(result, discount)
                                : canAddPositionDiscount(result, discount);
    if (passed && !(flagsOf(cmd) & CHECK_ONLY)) {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        // The checks refuse a correction check: the open check is a sale check.
        fiscal::Check *sale = saleCheck(v.check);
        if (onCheck)
            sale->setCheckDiscount(discount);
        else
            sale->setLastOperationDiscount(discount);
    }
    return answer(cmd, result);
}

bool FscRegModeExecutor::canAddCheckDiscount(core::FrCmd::Result &result,
                                             const fiscal::CheckDiscount &discount) const
{
    const fiscal::PBaseCheck check = currentCheck();
    if (!takesDiscounts(result, check))
        return false;
    if (saleCheck(check)->hasCheckDiscount())
        result = FrResult::RepeatedDiscount;
    else if (discount.percent() && discount.value() > MAX_PERCENT)
        result = FrResult::WrongDiscount;
    return result == 0;
}

bool FscRegModeExecutor::canAddPositionDiscount(core::FrCmd::Result &result,
                                                fiscal::CheckDiscount &discount) const
{
    const fiscal::PBaseCheck check = currentCheck();
    if (takesDiscounts(result, check)) {
        const fiscal::CheckOperation last = check->operations().last();
        if (saleCheck(check)->hasCheckDiscount() || last.hasDiscount())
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
    if (!discounts.getDiscount(discount.type(), known)) {
        result = FrResult::DiscountImpossible;
    } else {
        discount.setName(known.name());
        discount.setIsDiscount(known.isDiscount());
    }
    return result == 0;
}

bool FscRegModeExecutor::cancelDiscount(core::FrCmd &cmd)
{
    const fiscal::PBaseCheck check = currentCheck();
    if (!isOpen(check))
        return answer(cmd, FrResult::CheckClosed);
    if (currentState() != REGISTRATION)
        return answer(cmd, FrResult::NotInThisMode);

    // The check's discount goes first; one command cancels one discount.
    const fiscal::Check *sale = saleCheck(check);
    const bool onCheck = sale && sale->hasCheckDiscount();
    const bool onPosition = !onCheck && sale && check->hasOperations() && !check->discountsBlocked()
                            && check->operations().last().hasDiscount();
    if (!onCheck && !onPosition)
        return answer(cmd, FrResult::CannotCancelDiscount);

    RegModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    if (onCheck)
        saleCheck(v.check)->setCheckDiscount(fiscal::CheckDiscount());
    else
        saleCheck(v.check)->setLastOperationDiscount(fiscal::CheckDiscount());
    locker.unlock();
    return answer(cmd, 0);
}

bool FscRegModeExecutor::canPay(core::FrCmd &cmd) const
{
    const quint8 state = currentState();
    if (state == REGISTRATION || state == PAYING)
        return true;
    answer(cmd, FrResult::NotInThisMode);
    return false;
}

bool FscRegModeExecutor::pay(core::FrCmd &cmd)
{
    fiscal::CheckPayment payment;
    payment.setMap(cmd.data());
    // Checking a payment alone is not a thing the register does: the command keeps the
    // refusal of the common dispatch.
    if ((flagsOf(cmd) & CHECK_ONLY) || !canPay(cmd))
        return false;
    core::FrCmd::Result result = 0;
    if (!tryPayment(result, payment))
        return answer(cmd, result);

    QVariantMap answerData;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        if (payment.sum().value() > 0)
            v.check->addPayment(payment);
        answerData = sums(*v.check);
    }
    setCurrentState(PAYING);
    return answer(cmd, 0, answerData);
}

bool FscRegModeExecutor::tryPayment(core::FrCmd::Result &result,
                                    const fiscal::CheckPayment &payment) const
{
    result = 0;
    const fiscal::PBaseCheck check = currentCheck();
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    const fiscal::MoneyType moneyType = payment.moneyType();
    const qtkit::FixNumber sum = payment.sum();

    if (!isOpen(check)) {
        result = FrResult::CheckClosed;
    } else if (!check->hasOperations() || check->paymentState() != fiscal::BaseCheck::PaymentDue) {
        result = FrResult::PaymentsOverflow;
    } else if (moneyType != fiscal::MoneyTypeCash && sum > check->balance()) {
        // Only cash may be paid beyond the amount due: it gives change.
        result = FrResult::PaymentsOverflow;
    } else if (typeAndModes.moneyTypePolicy(moneyType) == 0) {
        result = FrResult::WrongMoneyType;
    } else if (check->type() == fiscal::PaymentTypeIncomeReturn
               || check->type() == fiscal::PaymentTypeExpense) {
        if (sum > check->balance())
            result = FrResult::PaymentsOverflow;
    } else if (check->checkType() == EXPENSE_RETURN_CHECK_TYPE && sum > check->balance()) {
        result = FrResult::PaymentsOverflow;
    }
    return result == 0;
}

bool FscRegModeExecutor::paymentStorno(core::FrCmd &cmd)
{
    fiscal::CheckPayment payment;
    payment.setMap(cmd.data());
    // As with a payment, checking alone keeps the refusal of the common dispatch.
    if ((flagsOf(cmd) & CHECK_ONLY) || !canStornoPayment(cmd, payment))
        return false;

    QVariantMap answerData;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        v.check->stornoPayment(payment);
        answerData = sums(*v.check);
    }
    setCurrentState(PAYING);
    return answer(cmd, 0, answerData);
}

bool FscRegModeExecutor::canStornoPayment(core::FrCmd &cmd,
                                          const fiscal::CheckPayment &payment) const
{
    core::FrCmd::Result result = 0;
    const fiscal::PBaseCheck check = currentCheck();
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    if (currentState() != PAYING)
        result = FrResult::NotInThisMode;
    else if (!isOpen(check))
        result = FrResult::CheckClosed;
    else if (typeAndModes.moneyTypePolicy(payment.moneyType()) == 0)
        result = FrResult::WrongMoneyType;
    else if (check->payment(payment.moneyType()).sum() < payment.sum())
        result = FrResult::StornoSumTooBig;
    if (result != 0)
        answer(cmd, result);
    return result == 0;
}

bool FscRegModeExecutor::openPropertyBlock(core::FrCmd &cmd)
{
    core::FrCmd::Result result = 0;
    if (canStartPosition(result) && !(flagsOf(cmd) & CHECK_ONLY)) {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        // Opening a block again starts it afresh.
        v.properties.clean();
        v.propertyBlock = true;
    }
    return answer(cmd, result);
}

bool FscRegModeExecutor::writeProperty(core::FrCmd &cmd)
{
    const fiscal::FiscalDocPropertyFragment fragment(cmd.data());
    RegModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    if (!fragment.isValid()) {
        v.properties.clean();
        locker.unlock();
        return answer(cmd, FrResult::WrongFormat);
    }

    core::FrCmd::Result result = 0;
    if (!isCheckOpened(false)) {
        result = FrResult::CheckClosed;
    } else {
        switch (v.properties.addInputFragment(fragment)) {
        case FscPropertyBuffer::AddResult::Added:
            break;
        case FscPropertyBuffer::AddResult::Refused:
            result = FrResult::WrongFormat;
            break;
        case FscPropertyBuffer::AddResult::Overflow:
            result = FrResult::TagBufferFull;
            break;
        }
    }
    // Inside a block the complete tags wait for the block's position (0xEB).
    if (v.propertyBlock) {
        locker.unlock();
        return answer(cmd, result);
    }

    const QMap<quint16, fiscal::PFiscalDocProperty> properties = v.properties.inputProperties();
    v.properties.cleanProperties();
    bool accepted = true;
    if (result == 0) {
        for (const fiscal::PFiscalDocProperty &property : properties) {
            if (v.check->hasOperations() && v.check->offerPropertyToOperations(property))
                continue;
            if (accepted)
                accepted = v.check->addProperty(property);
        }
    }
    locker.unlock();
    if (!accepted) {
        result = FrResult::WrongFormat;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            qWarning() << "Fiscal tag" << it.key()
                       << "taken from the buffer; the check refused one of them";
    }
    return answer(cmd, result);
}

bool FscRegModeExecutor::addPositionWithProperties(core::FrCmd &cmd)
{
    fiscal::CheckOperation position;
    position.setMap(cmd.data());
    core::FrCmd::Result result = 0;
    if (!canAddPosition(result, position) || (flagsOf(cmd) & CHECK_ONLY))
        return answer(cmd, result);

    QList<quint16> dropped;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        const QMap<quint16, fiscal::PFiscalDocProperty> properties = v.properties.inputProperties();
        v.properties.cleanProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            if (it.value() && !position.fromProperty(it.value()))
                dropped << it.key();
        }
        v.check->addOperation(position);
        v.propertyBlock = false;
    }
    for (quint16 tag : dropped)
        qWarning() << "Fiscal tag" << tag << "is not a position's: left out of"
                   << position.itemName();
    return answer(cmd, result);
}
