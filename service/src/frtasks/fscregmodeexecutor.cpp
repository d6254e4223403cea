/*
 * Carries out the commands that build a check: each command is first admitted by the device state,
 * then dispatched to a handler, which asks the admission rules about a copy of the check and, if
 * they agree, changes the shared check under the mutex and answers. The device state steers the
 * sequence: positions and discounts belong to the registration state, a payment or its storno
 * moves to the paying state, and closing or cancelling returns to registration. Fiscal tags arrive
 * in fragments through a shared buffer and end up in the check, in its positions, or in the
 * position that finishes a tag block. Closing hands a finished copy to the bus proxy and empties
 * the slot only after the proxy has accepted it.
 */
#include "frtasks/fscregmodeexecutor.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscpropertybuffer.h"
#include "frtasks/fscregadmission.h"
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

// Bit of FscDeviceState::stateFlags: the shift is open.
constexpr int SHIFT_OPEN = 0x02;

// Bits of "flags".
constexpr uint CHECK_ONLY = 0x01;
constexpr uint PRINTABLE = 0x02;

// Text lines that a client may add to one check.
constexpr int MAX_PRINTABLE_LINES = 1000;
constexpr int MAX_PRINTABLE_CHARS = 64 * 1024;

const QString BALANCE_KEY = QStringLiteral("balance");
const QString CHANGE_KEY = QStringLiteral("change");

// The codes that this mode knows besides the common ones. A new command needs an entry here as
// well as a case in execModeCmd, since isModeCmd turns away codes that are in neither set.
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
    // A plain QMutex is not recursive: a thread that locks it twice waits for itself forever. Code
    // that holds it must therefore not call currentCheck, admission or isCheckOpened with its
    // default argument, as these take it too.
    QMutex mutex;
    fiscal::PBaseCheck check;
    FscPropertyBuffer properties;
    // A tag block opened with 0xEA: complete tags wait in the buffer for its position.
    bool propertyBlock = false;
};

// One instance for the process, created on first use, so different executor objects work on the
// same check.
RegModeValues &values()
{
    static RegModeValues instance;
    return instance;
}

bool isOpen(const fiscal::PBaseCheck &check)
{
    return check && check->isOpened();
}

// Gives null for an empty pointer and for a check of another class, such as a correction check, so
// callers that have not ruled these out must test the result.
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

// Several check types can share one payment type: 1 and 7 are both income, 4 and 9 both expense. A
// type outside the listed ones gets the unknown payment type rather than a refusal, so refusing it
// is up to the admission rules that run before.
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

// The answer to a payment or its storno. When the check is the one in the slot, the caller must
// hold the mutex, so that both amounts belong to the same contents.
QVariantMap sums(const fiscal::BaseCheck &check)
{
    return {{BALANCE_KEY, check.balance().toMap()}, {CHANGE_KEY, check.change().toMap()}};
}

// The rules for the check in the slot as it is now.
FscRegAdmission admission()
{
    // State and flags come from one snapshot, so the rules do not mix two moments. The result
    // describes the check as it was at this call; each command builds its own and does not keep it
    // for the next.
    const FscDeviceState device = FscDeviceState::snapshot();
    return FscRegAdmission(FscRegModeExecutor::currentCheck(), device.state(), device.stateFlags());
}

} // namespace

bool FscRegModeExecutor::canExitMode()
{
    const quint8 state = currentState();
    // Three consecutive state values, starting with Paying, hold the mode; a state below or above
    // them lets it go.
    return state < FscRegAdmission::Paying || state > FscRegAdmission::Paying + 2;
}

fiscal::PBaseCheck FscRegModeExecutor::currentCheck()
{
    RegModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    // A copy, not the shared pointer: a reader holding the pointer itself could see the check
    // change under a later command, outside the mutex.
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
    // The code is looked up before the device state is read, so an unknown code is turned away
    // whatever the state.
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
        return state == FscRegAdmission::Registration;
    case FrCommand::CashIn:
    case FrCommand::CashOut:
        // Cash movements need both the registration state and the open-shift bit; the other cases
        // here do not look at the shift.
        return state == FscRegAdmission::Registration && (device.stateFlags() & SHIFT_OPEN);
    case FrCommand::CloseCheck:
    case FrCommand::CancelCheck:
    case FrCommand::Payment:
        return state == FscRegAdmission::Registration || state == FscRegAdmission::Paying;
    case FrCommand::PaymentStorno:
        return state == FscRegAdmission::Paying;
    case FrCommand::FiscalTagFragment:
        // This takes the mutex, so isModeCmd must not be called by code that holds it.
        return state == FscRegAdmission::Registration && isCheckOpened();
    default:
        // Among these are opening a check and the two tag block commands. They pass in any state
        // here, and their handlers leave the decision to the admission rules, which answer with a
        // more precise error.
        return true;
    }
}

bool FscRegModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    // The common commands get the first chance; true means that the command is done. For the rest,
    // a handler that returns false without answering, as for a reserved code, leaves whatever the
    // common dispatch has put into the command.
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
    // Only an open check changes the behaviour: with an empty slot the ticket end goes to the base
    // class.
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
        // The mutex is released before the base class runs, so that no foreign code is executed
        // while the check is locked.
        locker.unlock();
        return FscBaseModeExecutor::printText(cmd);
    }
    const QStringList lines = v.check->printableStrings();
    int chars = 0;
    for (const QString &line : lines)
        chars += line.size();
    // Both limits must hold. With 999 lines the next one fits, with 1000 it does not; with 65500
    // characters a text of 36 just reaches the limit of 65536 and one of 37 is refused. An empty
    // text adds no characters but still counts as a line.
    const bool fits
            = lines.size() < MAX_PRINTABLE_LINES && chars + text.size() <= MAX_PRINTABLE_CHARS;
    if (fits)
        v.check->addPrintableString(text);
    locker.unlock();
    if (!fits) {
        // The line list is a copy taken under the mutex, so it can still be used for the message
        // after the unlock.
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
    core::FrCmd::Result result = FrResult::Ok;
    // The admission rules are asked only when the printer check returns true; otherwise the answer
    // is the result that the printer check left.
    if (checkPrinter(result, true))
        result = admission().canOpenCheck(checkType);
    if (result == FrResult::Ok && !(flags & CHECK_ONLY)) {
        // Types above the last sale type become a correction check, the others a sale check. The
        // discount handlers depend on this class, as they reach the check through saleCheck. The
        // new check is filled in completely before it goes into the slot, so no other thread can
        // see it half set.
        fiscal::PBaseCheck check(
                checkType > FscRegAdmission::LastSaleCheckType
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
        // Fragments left from an earlier check must go before the new one takes the slot, or its
        // tags would land in the wrong check.
        v.properties.clean();
        // A tag block left open by an earlier check would hold back this check's tags.
        v.propertyBlock = false;
        v.check = check;
    }
    return answer(cmd, result);
}

// The order of steps carries the guarantee: rules first, then the way on, then a copy with the
// final payment, then the hand-over, and only then the emptied slot and the new state. Each return
// before the hand-over has succeeded leaves the slot and the device state untouched.
bool FscRegModeExecutor::closeCheck(core::FrCmd &cmd)
{
    resetPrintedLines();
    qWarning() << "CLOSE CHECK";
    const QVariantMap data = cmd.data();
    const uint flags = flagsOf(cmd);
    const quint8 moneyType = quint8(typeOf(cmd));
    qtkit::FixNumber sum(100);
    sum.setMap(data.value(QStringLiteral("sum")).toMap());

    core::FrCmd::Result result = FrResult::Ok;
    if (checkPrinter(result, true))
        result = admission().canCloseCheck(moneyType, sum);
    if (result != FrResult::Ok || (flags & CHECK_ONLY))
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
    // A sum of zero stands for whatever is still due. With 150 due, a sum of 0 makes a payment of
    // 150, while a sum of 200 is entered as 200.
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
    // Without this step a check that was paid in parts would leave the paying state behind, and
    // isModeCmd would turn away the positions of the next check.
    setCurrentState(FscRegAdmission::Registration);
    return answer(cmd, 0);
}

bool FscRegModeExecutor::cancelCheck(core::FrCmd &cmd)
{
    const quint8 state = currentState();
    // Other states are refused before anything is touched, so the slot keeps its check.
    if (state != FscRegAdmission::Registration && state != FscRegAdmission::Paying)
        return answer(cmd, FrResult::NotInThisMode);
    core::FrCmd::Result result = 0;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        // The missing open check is only remembered here: the slot is emptied and the state set
        // back all the same. A cancel in the paying state with an empty slot thus answers that the
        // check is closed, yet brings the device back to registration.
        if (!isOpen(v.check))
            result = FrResult::CheckClosed;
        v.check.reset();
    }
    setCurrentState(FscRegAdmission::Registration);
    return answer(cmd, result);
}

// The position is read from the command and judged before the mutex is taken. With the check-only
// bit set, an open tag block and its gathered tags survive, since they are dropped in the same
// branch that adds the position.
bool FscRegModeExecutor::addPosition(core::FrCmd &cmd)
{
    fiscal::CheckOperation position;
    position.setMap(cmd.data());
    const core::FrCmd::Result result = admission().canAddPosition(position);
    if (result == FrResult::Ok && !(flagsOf(cmd) & CHECK_ONLY)) {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        // A position registered on its own ends a tag block without its tags.
        v.propertyBlock = false;
        v.properties.clean();
        v.check->addOperation(position);
    }
    return answer(cmd, result);
}

bool FscRegModeExecutor::positionStorno(core::FrCmd &cmd)
{
    fiscal::CheckOperation position;
    position.setMap(cmd.data());
    const core::FrCmd::Result result = admission().canStornoPosition(position);
    if (result == FrResult::Ok && !(flagsOf(cmd) & CHECK_ONLY)) {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        v.check->stornoOperation(position);
        // The buffer is cleaned but the tag block mark is left alone: if a block was open, tags
        // sent after the storno still wait for the block's position.
        v.properties.clean();
    }
    return answer(cmd, result);
}

// A type that does not match the command is refused before the admission rules are asked, so 0xBA
// with type 0 gets the discount error whatever the state of the check.
bool FscRegModeExecutor::addDiscount(core::FrCmd &cmd, bool onCheck)
{
    // "type" 0 is the discount on the whole check (0x43), 1 the one on the last position
    // (0xBA).
    if (typeOf(cmd) != (onCheck ? 0 : 1))
        return answer(cmd, FrResult::DiscountImpossible);
    fiscal::CheckDiscount discount;
    discount.setMap(cmd.data());
    const core::FrCmd::Result result = onCheck ? admission().canAddCheckDiscount(discount)
                                               : admission().canAddPositionDiscount(discount);
    if (result == FrResult::Ok && !(flagsOf(cmd) & CHECK_ONLY)) {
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

// Finds the discount to cancel on a copy, then removes it from the check in the slot by setting an
// empty discount in its place. With discounts on both the check and its last position, the first
// command clears the check's and the second the position's.
bool FscRegModeExecutor::cancelDiscount(core::FrCmd &cmd)
{
    const fiscal::PBaseCheck check = currentCheck();
    if (!isOpen(check))
        return answer(cmd, FrResult::CheckClosed);
    if (currentState() != FscRegAdmission::Registration)
        return answer(cmd, FrResult::NotInThisMode);

    // The check's discount goes first; one command cancels one discount.
    const fiscal::Check *sale = saleCheck(check);
    const bool onCheck = sale && sale->hasCheckDiscount();
    // The order of the tests matters: a correction check gives a null sale pointer, and last()
    // must not be called on an empty list, so both are ruled out before the position is looked at.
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

bool FscRegModeExecutor::pay(core::FrCmd &cmd)
{
    fiscal::CheckPayment payment;
    payment.setMap(cmd.data());
    // Checking a payment alone is not a thing the register does: the command keeps the
    // refusal of the common dispatch.
    if (flagsOf(cmd) & CHECK_ONLY)
        return false;
    const core::FrCmd::Result result = admission().canPay(payment);
    if (result != FrResult::Ok)
        return answer(cmd, result);

    QVariantMap answerData;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        // A payment of zero that the rules let through is not entered in the check, but the
        // command still answers the sums and moves the device to the paying state.
        if (payment.sum().value() > 0)
            v.check->addPayment(payment);
        // Read under the same lock as the payment, so the client gets the amounts that this very
        // payment led to.
        answerData = sums(*v.check);
    }
    // From here on isModeCmd turns away positions, discounts and tags, while further payments,
    // their storno, closing and cancelling stay possible, and canExitMode keeps the device in this
    // mode.
    setCurrentState(FscRegAdmission::Paying);
    return answer(cmd, 0, answerData);
}

bool FscRegModeExecutor::paymentStorno(core::FrCmd &cmd)
{
    fiscal::CheckPayment payment;
    payment.setMap(cmd.data());
    // As with a payment, checking alone keeps the refusal of the common dispatch.
    if (flagsOf(cmd) & CHECK_ONLY)
        return false;
    const core::FrCmd::Result result = admission().canStornoPayment(payment);
    if (result != FrResult::Ok)
        return answer(cmd, result);

    QVariantMap answerData;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        v.check->stornoPayment(payment);
        answerData = sums(*v.check);
    }
    // The state stays at paying even if the storno took back the last payment: within this class
    // only closing or cancelling the check leads back to registration.
    setCurrentState(FscRegAdmission::Paying);
    return answer(cmd, 0, answerData);
}

bool FscRegModeExecutor::openPropertyBlock(core::FrCmd &cmd)
{
    const core::FrCmd::Result result = admission().canStartPosition();
    if (result == FrResult::Ok && !(flagsOf(cmd) & CHECK_ONLY)) {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        // Opening a block again starts it afresh.
        v.properties.clean();
        // The mark changes what writeProperty does with complete tags. It lasts until a position
        // is added, with or without tags, or a new check is opened.
        v.propertyBlock = true;
    }
    return answer(cmd, result);
}

// Adds one fragment to the buffer and, outside a tag block, passes on the tags that are complete
// by then. The mutex is held from the validity test to the last tag, so that buffer, mark and
// check stay in step; it is released before each answer.
bool FscRegModeExecutor::writeProperty(core::FrCmd &cmd)
{
    const fiscal::FiscalDocPropertyFragment fragment(cmd.data());
    RegModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    if (!fragment.isValid()) {
        // An unreadable fragment also discards what was gathered before it, so the client has to
        // send the tag again from its first fragment.
        v.properties.clean();
        locker.unlock();
        return answer(cmd, FrResult::WrongFormat);
    }

    core::FrCmd::Result result = 0;
    // The argument false is required here: the mutex is already held, and locking it again would
    // hang.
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
    // The tags leave the buffer whatever the result, so the next fragment does not offer them a
    // second time. They are passed on only if this fragment was accepted.
    v.properties.cleanProperties();
    bool accepted = true;
    if (result == 0) {
        for (const fiscal::PFiscalDocProperty &property : properties) {
            // The positions come first: a tag that they take is not added to the check as well.
            // With no positions yet, each tag goes straight to the check.
            if (v.check->hasOperations() && v.check->offerPropertyToOperations(property))
                continue;
            // After the first refusal the check is offered no further tags, although the positions
            // still are. Tags that were already taken stay in the check even though the answer is
            // an error.
            if (accepted)
                accepted = v.check->addProperty(property);
        }
    }
    locker.unlock();
    if (!accepted) {
        result = FrResult::WrongFormat;
        // The warning names all the tags taken from the buffer in this call, because the flag
        // tells only that one was refused and not which.
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            qWarning() << "Fiscal tag" << it.key()
                       << "taken from the buffer; the check refused one of them";
    }
    return answer(cmd, result);
}

// Finishes a tag block by filling the gathered tags into the position before it joins the check.
// The block mark itself is not tested, so without a block the position is added with whatever
// complete tags the buffer holds, usually none.
bool FscRegModeExecutor::addPositionWithProperties(core::FrCmd &cmd)
{
    fiscal::CheckOperation position;
    position.setMap(cmd.data());
    const core::FrCmd::Result result = admission().canAddPosition(position);
    // A refusal or a check-only request returns before the buffer is read, so the tags and the
    // block remain for a later attempt with the same position.
    if (result != FrResult::Ok || (flagsOf(cmd) & CHECK_ONLY))
        return answer(cmd, result);

    QList<quint16> dropped;
    {
        RegModeValues &v = values();
        QMutexLocker locker(&v.mutex);
        const QMap<quint16, fiscal::PFiscalDocProperty> properties = v.properties.inputProperties();
        v.properties.cleanProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            // A tag that the position does not accept does not stop the sale: its number is noted,
            // the position is added without it and the command still answers success. Noting the
            // numbers lets the warnings be written after the mutex is released.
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
