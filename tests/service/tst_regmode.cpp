// The registration mode run directly on protocol tasks whose parameters the protocol core
// decoded: the open check with its positions, discounts, payments and fiscal tags, the state
// bytes on the way, and the check that the bus proxy receives when it is closed.

#include "emulationfixture.h"
#include "registercommands.h"

#include "frtasks/fscbasemodeexecutor.h"
#include "frtasks/fscmodeswitch.h"
#include "frtasks/fscregmodeexecutor.h"
#include "vornprinterproxy.h"
#include "vornrelaydproxy.h"

#include "slipprint/textprinterdocument.h"
#include "taxpapers/check.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/correctioncheck.h"
#include "taxpapers/fiscaldocpropertybase.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtypeandmodes.h"
#include "vornframe/frprotocol.h"
#include "zunderclient/cashier.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCodec>

#include <algorithm>

#include <memory>

namespace rc = RegisterCommands;

namespace {

// Registration mode with submode 0, where a check is opened and filled.
constexpr quint8 REG = 0x10;
// The same mode with submode 4, entered by the first payment and left when the check is closed or
// cancelled.
constexpr quint8 PAYING = 0x14;

// One command of a sequence, the result it must give and the state byte after it.
struct Step
{
    quint8 code;
    QByteArray params;
    quint8 result;
    quint8 state;
};
using Steps = QVector<Step>;

// The state defaults to REG; a step that ends in the paying submode has to name PAYING.
Step ok(quint8 code, const QByteArray &params, quint8 state = REG)
{
    return {code, params, 0, state};
}

// A refused command leaves the state as it was, so a refusal during payment needs PAYING as its
// last argument.
Step fails(quint8 code, const QByteArray &params, quint8 result, quint8 state = REG)
{
    return {code, params, result, state};
}

Step open(quint8 checkType = 1)
{
    return ok(FrCommand::OpenCheck, rc::openCheck(checkType));
}

// Bread at 100.00: the position most sequences sell.
const QString BREAD = QStringLiteral("Хлеб");
// The quantity is in thousandths and the price in kopecks: bread(2500) is 2.5 pieces at 100.00,
// together 250.00. Bit 0 of the flags asks the register to test the command without carrying it
// out.
QByteArray bread(quint64 thousandths = 1000, quint8 flags = 0)
{
    return rc::position(BREAD, 10000, thousandths, flags);
}

Step sellBread()
{
    return ok(FrCommand::RegisterPosition, bread());
}

// Drops the first two bytes of a payment's parameters and puts a single zero byte in front, so the
// sum keeps the encoding that a payment gives it.
QByteArray cash(quint64 kopecks)
{
    return QByteArray(1, '\0') + rc::payment(1, kopecks).mid(2);
}

QByteArray withPositionTax(quint8 tax, quint8 section)
{
    rc::Position p;
    p.name = BREAD;
    p.kopecks = 10000;
    p.tax = tax;
    p.section = section;
    return rc::position(p);
}

// Turns both sides of a comparison into text. The step number and the code are the same on both,
// so a mismatch can lie in the result or the state alone, and the failure message says which step
// it was.
QString describe(int index, const Step &step, quint8 result, quint8 state)
{
    return QStringLiteral("step %1 (0x%2): result 0x%3, state 0x%4")
            .arg(index)
            .arg(step.code, 2, 16, QLatin1Char('0'))
            .arg(result, 2, 16, QLatin1Char('0'))
            .arg(state, 2, 16, QLatin1Char('0'));
}

QString text(const fiscal::PFiscalDocProperty &property)
{
    // A missing property reads as an empty string, so a comparison with a real value fails without
    // following a null pointer.
    return property ? property->value().toString() : QString();
}

// Returns the first property with the tag, or a null pointer that the tests use as "not there".
// Because the first one wins, an old value left beside a newer one would be noticed.
fiscal::PFiscalDocProperty propertyOf(const QList<fiscal::PFiscalDocProperty> &properties,
                                      quint16 tag)
{
    for (const fiscal::PFiscalDocProperty &property : properties) {
        if (fiscal::tagNumber(property->tag()) == tag)
            return property;
    }
    return fiscal::PFiscalDocProperty();
}

QByteArray cp866(const QString &text)
{
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

// The tag numbers of the properties, in ascending order.
QList<int> tagsOf(const QVariantList &properties)
{
    QList<int> tags;
    for (const QVariant &property : properties)
        tags << property.toMap().value(QStringLiteral("tag")).toInt();
    // The order in which a check keeps its properties is not part of the tests.
    std::sort(tags.begin(), tags.end());
    return tags;
}

using Blocks = QList<QByteArray>;
using Codes = QSet<int>;

// The codes that the mode must admit in each of the tested states, with or without a check;
// admission() adds the ones that depend on the state.
const Codes COMMON = {FrCommand::Acknowledge,  FrCommand::DeviceState,    FrCommand::StateCode,
                      FrCommand::SetTime,      FrCommand::PrintText,      FrCommand::CashInDrawer,
                      FrCommand::ShiftTotals,  FrCommand::SetDate,        FrCommand::FinishTicket,
                      FrCommand::ReadRegister, FrCommand::PrintLastCheck, FrCommand::Version,
                      FrCommand::DeviceType,   FrCommand::SetTimeZone,    FrCommand::ReadTimeZone,
                      FrCommand::PrintDocument};

// The mode's admission of codes, which the executor keeps to itself.
class AdmissionProbe : public FscRegModeExecutor
{
public:
    // Null proxies are enough here, since the probe is asked about codes and executes nothing.
    AdmissionProbe()
        : FscRegModeExecutor(nullptr, nullptr)
    { }
    using FscRegModeExecutor::isModeCmd;
};

using Payments = QList<QPair<int, qint64>>;

// Pairs of money type and sum in kopecks, in the order in which the check holds them.
Payments paymentsOf(const fiscal::BaseCheck &check)
{
    Payments payments;
    for (const fiscal::CheckPayment &payment : check.payments())
        payments << qMakePair(int(payment.moneyType()), payment.sum().value());
    return payments;
}

// The whole check as one map, so that two moments can be compared in a single step. No check gives
// an empty map.
QVariantMap fullMap(const fiscal::PBaseCheck &check)
{
    return check ? check->toMap(false, true) : QVariantMap();
}

} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Blocks)
Q_DECLARE_METATYPE(Codes)

class TestRegMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void admission_data();
    void admission();
    void commandSequences_data();
    void commandSequences();

    void closedCheckHandedOn_data();
    void closedCheckHandedOn();
    void checkTypeGivesKindAndPaymentType_data();
    void checkTypeGivesKindAndPaymentType();
    void paymentAnswersBalanceAndChange();
    void moneyTypesFollowTable();
    void positionTakesSectionAndTax_data();
    void positionTakesSectionAndTax();
    void positionDiscountTakesTableEntry();
    void checkOnlyChangesNothing_data();
    void checkOnlyChangesNothing();
    void withoutBusOutletCheckStaysOpen();

    void tagOutsideBlockGoesToCheckOrPosition();
    void tagInsideBlockWaitsForItsPosition();
    void positionEndsBlockWithoutItsTags();
    void stornoKeepsBlockOpen();
    void checkingBlockPositionKeepsTags();
    void blockOfCancelledCheckHoldsNothingBack();
    void badFragmentDropsCollectedOnes();
    void refusedTagIsWrongFormat();
    void tagBlockIsBounded();
    void cashPageTagsAreKept_data();
    void cashPageTagsAreKept();

    void textLinesBelongToOpenCheck();
    void textLinesOfCheckAreBounded_data();
    void textLinesOfCheckAreBounded();

    void modeExitWaitsForPayment();
    void currentCheckIsCopy();

private:
    // Builds a new executor for each command. What has to last between commands, the open check
    // and the state byte, is kept outside the executor and reached through static calls.
    core::FrTask run(quint8 code, const QByteArray &params);
    void runSteps(const Steps &steps);

    std::unique_ptr<EmulationFixture> m_fixture;
    VornPrinterProxy m_printer;
    VornRelaydProxy m_relayd;
    // Records the checks handed to the bus proxy. It is made anew in init(), so the count starts
    // at 0 for each test and data row.
    std::unique_ptr<QSignalSpy> m_handedOn;
    core::Cashier m_cashier;
};

void TestRegMode::initTestCase()
{
    frprint::TextPrinterDocument::registerMetaType();
    // Registered under the name used in the signal, so that the spy can store the check it carries
    // and the tests can take it out again.
    qRegisterMetaType<fiscal::PBaseCheck>("fiscal::PBaseCheck");
    m_cashier.setNumber(1);
    m_cashier.setName(QStringLiteral("Иванова"));
    m_cashier.setInn(QStringLiteral("770123456789"));
}

void TestRegMode::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
    // Set before the cancel below, which is admitted in this state. That command's result is
    // ignored, because without a check it is refused with CheckClosed.
    EmulationFixture::setState(REG);
    // No check is left over from an earlier test.
    run(FrCommand::CancelCheck, QByteArray());
    // Made after the cancel, so the spy sees nothing but what the test itself causes.
    m_handedOn = std::make_unique<QSignalSpy>(&m_relayd, &VornRelaydProxy::registreCheck);
}

void TestRegMode::cleanup()
{
    // A test may end in a state such as 0x15, where cancelling is not admitted, and the open check
    // would then reach the next test.
    EmulationFixture::setState(REG);
    run(FrCommand::CancelCheck, QByteArray());
    m_handedOn.reset();
    m_fixture.reset();
}

core::FrTask TestRegMode::run(quint8 code, const QByteArray &params)
{
    core::FrTask task(1, core::FrTask::DefaultFlags, core::FrCmd(code, rc::decode(code, params)));
    // The executor is chosen by the current state, as it is when the service runs a task, so the
    // state has to be in the registration mode before this call.
    const QSharedPointer<FscBaseModeExecutor> executor
            = FscModeSwitch::createExecutor(&m_printer, &m_relayd);
    // The cashier goes to the executor before the command is run; the closed check must carry this
    // name and INN.
    executor->setCashier(m_cashier);
    executor->execute(task);
    return task;
}

// Runs the steps in order and compares the result and the state byte after each. A failed
// comparison returns from this function alone: the calling test is marked as failed but goes on
// with its next line.
void TestRegMode::runSteps(const Steps &steps)
{
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        const core::FrTask task = run(step.code, step.params);
        QVERIFY(task.cmd().isReady());
        QCOMPARE(describe(i, step, task.cmd().result(), EmulationFixture::state()),
                 describe(i, step, step.result, step.state));
        // The task's state has to agree with the result: Done for 0 and Failed for any other code.
        QCOMPARE(task.state(), step.result == 0 ? FrTaskState::Done : FrTaskState::Failed);
    }
}

void TestRegMode::admission_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<bool>("checkOpen");
    QTest::addColumn<Codes>("ownCodes");

    // Admitted in all four tested states, which does not mean that they succeed: Reserved is
    // admitted and then refused.
    const Codes always = {FrCommand::OpenCheck, FrCommand::OpenShift, FrCommand::Reserved,
                          FrCommand::OpenTagBlock, FrCommand::PositionWithTagBlock};
    QTest::newRow("waiting for a check")
            << REG << false
            << always + Codes {FrCommand::CheckDiscount,    FrCommand::CashIn,
                               FrCommand::CloseCheck,       FrCommand::CashOut,
                               FrCommand::CancelCheck,      FrCommand::CancelDiscount,
                               FrCommand::Payment,          FrCommand::PositionDiscount,
                               FrCommand::RegisterPosition, FrCommand::PositionStorno};
    // An open check adds a single code to the row above, FiscalTagFragment.
    QTest::newRow("filling a check")
            << REG << true
            << always + Codes {FrCommand::CheckDiscount,    FrCommand::CashIn,
                               FrCommand::CloseCheck,       FrCommand::CashOut,
                               FrCommand::CancelCheck,      FrCommand::CancelDiscount,
                               FrCommand::Payment,          FrCommand::PositionDiscount,
                               FrCommand::RegisterPosition, FrCommand::PositionStorno,
                               FrCommand::FiscalTagFragment};
    // Once payment has begun the check's content is fixed. Positions, discounts, tags and cash
    // movements drop out, and PaymentStorno comes in.
    QTest::newRow("paying") << PAYING << true
                            << always
                                       + Codes {FrCommand::CloseCheck, FrCommand::CancelCheck,
                                                FrCommand::Payment, FrCommand::PaymentStorno};
    // A submode other than filling or paying admits neither closing nor cancelling, even though a
    // check is open.
    QTest::newRow("another sub-mode") << quint8(0x15) << true << always;
}

void TestRegMode::admission()
{
    QFETCH(quint8, state);
    QFETCH(bool, checkOpen);
    QFETCH(Codes, ownCodes);

    if (checkOpen)
        runSteps({open()});
    // Set after the check is opened, because opening needs the registration state and runSteps
    // expects that state afterwards.
    EmulationFixture::setState(state);
    const Codes admitted = COMMON + ownCodes;
    const AdmissionProbe probe;
    // The counter is an int, since a quint8 could not pass 0xFF and the loop would not end. Going
    // through the whole range also finds codes that are admitted but should not be.
    for (int code = 0; code <= 0xFF; ++code) {
        QVERIFY2(probe.isModeCmd(quint8(code)) == admitted.contains(code),
                 qPrintable(QStringLiteral("code 0x%1").arg(code, 2, 16, QLatin1Char('0'))));
    }
}

void TestRegMode::commandSequences_data()
{
    QTest::addColumn<Steps>("steps");

    // A sum of 0 in the closing command means the whole balance, here 100.00 in cash.
    QTest::newRow("sale closed in cash")
            << Steps {open(), sellBread(), ok(FrCommand::CloseCheck, rc::payment(1, 0))};
    QTest::newRow("opening twice")
            << Steps {open(), fails(FrCommand::OpenCheck, rc::openCheck(1), FrResult::CheckOpen)};
    // The types run from 1 to 9, and both neighbours of that range are refused. The position at
    // the end shows that no check was opened by either.
    QTest::newRow("opening a type the register lacks")
            << Steps {fails(FrCommand::OpenCheck, rc::openCheck(0), FrResult::WrongCheckType),
                      fails(FrCommand::OpenCheck, rc::openCheck(10), FrResult::WrongCheckType),
                      fails(FrCommand::RegisterPosition, bread(), FrResult::CheckClosed)};
    // The second argument sets bit 0 of the flags: the opening is tested and reported as possible,
    // yet the next position finds no check.
    QTest::newRow("checking an opening opens nothing")
            << Steps {ok(FrCommand::OpenCheck, rc::openCheck(1, 0x01)),
                      fails(FrCommand::RegisterPosition, bread(), FrResult::CheckClosed)};
    QTest::newRow("checking an opening beside an open check") << Steps {
            open(), fails(FrCommand::OpenCheck, rc::openCheck(1, 0x01), FrResult::CheckOpen)};

    QTest::newRow("closing without a check")
            << Steps {fails(FrCommand::CloseCheck, rc::payment(1, 0), FrResult::CheckClosed)};
    // A check without positions cannot be closed, and the refusal has the same code as a second
    // opening.
    QTest::newRow("closing without positions")
            << Steps {open(), fails(FrCommand::CloseCheck, rc::payment(1, 0), FrResult::CheckOpen)};
    // Types 0 and 6 lie on either side of the five money types. A refused closing leaves the check
    // open, so type 5 can still close it.
    QTest::newRow("closing with an unknown money type")
            << Steps {open(), sellBread(),
                      fails(FrCommand::CloseCheck, rc::payment(6, 0), FrResult::WrongMoneyType),
                      fails(FrCommand::CloseCheck, rc::payment(0, 10000), FrResult::WrongMoneyType),
                      ok(FrCommand::CloseCheck, rc::payment(5, 0))};
    // Offering 50.00 for 100.00 is refused and the 50.00 is not kept; the check still needs the
    // full 100.00 afterwards.
    QTest::newRow("closing with less than due") << Steps {
            open(), sellBread(),
            fails(FrCommand::CloseCheck, rc::payment(1, 5000), FrResult::PaymentsBelowTotal),
            ok(FrCommand::CloseCheck, rc::payment(1, 10000))};
    // Only cash, type 1, may exceed the total, as change can be given from it. 150.00 of type 2 is
    // refused, and 150.00 in cash closes the check.
    QTest::newRow("closing with more than due")
            << Steps {open(), sellBread(),
                      fails(FrCommand::CloseCheck, rc::payment(2, 15000), FrResult::TotalOverflow),
                      ok(FrCommand::CloseCheck, rc::payment(1, 15000))};
    // For a return the closing command must carry 0. Even the exact total of 100.00 is refused,
    // and the register works out the sum itself.
    QTest::newRow("closing a return with a sum")
            << Steps {open(2), sellBread(),
                      fails(FrCommand::CloseCheck, rc::payment(1, 10000), FrResult::TotalOverflow),
                      ok(FrCommand::CloseCheck, rc::payment(1, 0))};

    // 30.00 and 20.00 leave 50.00 to pay, so 40.00 is too little and 50.00 closes the check. The
    // refused commands in between leave the paying state as it is.
    QTest::newRow("partial payments")
            << Steps {open(),
                      sellBread(),
                      ok(FrCommand::Payment, rc::payment(1, 3000), PAYING),
                      ok(FrCommand::Payment, rc::payment(2, 2000), PAYING),
                      fails(FrCommand::RegisterPosition, bread(), FrResult::NotInThisMode, PAYING),
                      fails(FrCommand::CloseCheck, rc::payment(1, 4000),
                            FrResult::PaymentsBelowTotal, PAYING),
                      ok(FrCommand::CloseCheck, rc::payment(1, 5000))};
    // After a partial payment 0 no longer stands for the balance: 30.00 of 100.00 is paid, and
    // closing with nothing is refused.
    QTest::newRow("closing with nothing after a partial payment") << Steps {
            open(), sellBread(), ok(FrCommand::Payment, rc::payment(1, 3000), PAYING),
            fails(FrCommand::CloseCheck, rc::payment(1, 0), FrResult::PaymentsBelowTotal, PAYING)};
    // The cash given already covers the check, so closing with 0 has nothing left to ask for.
    QTest::newRow("paying beyond the total in cash")
            << Steps {open(), sellBread(), ok(FrCommand::Payment, rc::payment(1, 15000), PAYING),
                      ok(FrCommand::CloseCheck, rc::payment(1, 0))};
    // The same excess that the closing command refuses as TotalOverflow is PaymentsOverflow here.
    // The refused payment does not start the paying state.
    QTest::newRow("paying beyond the total by card")
            << Steps {open(), sellBread(),
                      fails(FrCommand::Payment, rc::payment(2, 15000), FrResult::PaymentsOverflow),
                      ok(FrCommand::Payment, rc::payment(2, 10000), PAYING)};
    // With the balance at 0 a further payment is refused even in cash, for which an excess is
    // otherwise allowed.
    QTest::newRow("paying what is paid already") << Steps {
            open(), sellBread(), ok(FrCommand::Payment, rc::payment(2, 10000), PAYING),
            fails(FrCommand::Payment, rc::payment(1, 100), FrResult::PaymentsOverflow, PAYING)};
    // A return gives no change, so one kopeck above 100.00 is refused in cash as well.
    QTest::newRow("paying a return beyond the total in cash")
            << Steps {open(2), sellBread(),
                      fails(FrCommand::Payment, rc::payment(1, 10001), FrResult::PaymentsOverflow),
                      ok(FrCommand::Payment, rc::payment(1, 10000), PAYING)};
    QTest::newRow("paying with an unknown money type")
            << Steps {open(), sellBread(),
                      fails(FrCommand::Payment, rc::payment(7, 100), FrResult::WrongMoneyType)};
    // A check without positions has a total of 0, so there is nothing that a payment could cover.
    QTest::newRow("paying without positions") << Steps {
            open(), fails(FrCommand::Payment, rc::payment(1, 100), FrResult::PaymentsOverflow)};
    QTest::newRow("paying without a check")
            << Steps {fails(FrCommand::Payment, rc::payment(1, 100), FrResult::CheckClosed)};
    // A payment cannot be merely tested: with bit 0 set it is refused as NotInThisMode. The state
    // stays REG, so the payment has not been started either.
    QTest::newRow("checking a payment") << Steps {
            open(), sellBread(),
            fails(FrCommand::Payment, rc::payment(1, 100, 0x01), FrResult::NotInThisMode),
            fails(FrCommand::CloseCheck, rc::payment(1, 5000), FrResult::PaymentsBelowTotal)};

    // Taking 20.00 back from 50.00 leaves 30.00 in cash. 40.00 is then too much, and type 2 has
    // nothing to give back. Closing with 60.00 reaches 90.00 and is refused, while 70.00 makes up
    // the 100.00.
    QTest::newRow("payment storno") << Steps {
            open(),
            sellBread(),
            ok(FrCommand::Payment, rc::payment(1, 5000), PAYING),
            ok(FrCommand::PaymentStorno, rc::payment(1, 2000), PAYING),
            fails(FrCommand::PaymentStorno, rc::payment(1, 4000), FrResult::StornoSumTooBig,
                  PAYING),
            fails(FrCommand::PaymentStorno, rc::payment(2, 100), FrResult::StornoSumTooBig, PAYING),
            fails(FrCommand::PaymentStorno, rc::payment(1, 100, 0x01), FrResult::NotInThisMode,
                  PAYING),
            fails(FrCommand::CloseCheck, rc::payment(1, 6000), FrResult::PaymentsBelowTotal,
                  PAYING),
            ok(FrCommand::CloseCheck, rc::payment(1, 7000))};
    QTest::newRow("payment storno before a payment")
            << Steps {open(), sellBread(),
                      fails(FrCommand::PaymentStorno, rc::payment(1, 0), FrResult::NotInThisMode)};

    // Goods are found by name and price together: another name, or bread at 90.00, counts as not
    // sold. Taking back 0.4 and then 0.6 of the one piece removes the position, so the check is
    // empty again and cannot be closed.
    QTest::newRow("storno over the sold quantity") << Steps {
            open(),
            sellBread(),
            fails(FrCommand::PositionStorno, bread(2000), FrResult::StornoQuantityTooBig),
            fails(FrCommand::PositionStorno, rc::position(QStringLiteral("Молоко"), 10000),
                  FrResult::NotSold),
            fails(FrCommand::PositionStorno, rc::position(BREAD, 9000), FrResult::NotSold),
            ok(FrCommand::PositionStorno, bread(400)),
            ok(FrCommand::PositionStorno, bread(600)),
            fails(FrCommand::CloseCheck, rc::payment(1, 0), FrResult::CheckOpen)};
    // An empty check gives StornoImpossible; NotSold is kept for a check that has positions, but
    // not this one.
    QTest::newRow("storno without positions") << Steps {
            open(), fails(FrCommand::PositionStorno, bread(), FrResult::StornoImpossible)};

    // Six positions, each with one wrong value: no name, price 0, quantity 0, a section beyond the
    // table and a tax beyond the six. The closing at the end proves that none was added.
    QTest::newRow("position tests") << Steps {
            open(),
            fails(FrCommand::RegisterPosition, rc::position(QString(), 10000),
                  FrResult::WrongProduct),
            fails(FrCommand::RegisterPosition, rc::position(BREAD, 0), FrResult::WrongSum),
            fails(FrCommand::RegisterPosition, rc::position(BREAD, 10000, 0),
                  FrResult::WrongQuantity),
            fails(FrCommand::RegisterPosition, withPositionTax(0, 17), FrResult::WrongSection),
            fails(FrCommand::RegisterPosition, withPositionTax(7, 1), FrResult::WrongTax),
            fails(FrCommand::CloseCheck, rc::payment(1, 0), FrResult::CheckOpen)};
    // The first position overflows by itself. The next is 99999999999 * 1000 = 99999999999000
    // kopecks; 100000 more would pass fourteen digits and is refused, while 999 more gives
    // 99999999999999 and is taken. A refused position leaves the total as it was, so the check can
    // be closed.
    QTest::newRow("position beyond what a check can sum") << Steps {
            open(),
            fails(FrCommand::RegisterPosition, rc::position(BREAD, 999999999999ULL, 9999999999ULL),
                  FrResult::MultiplicationOverflow),
            ok(FrCommand::RegisterPosition, rc::position(BREAD, 99999999999ULL, 1000000)),
            fails(FrCommand::RegisterPosition, rc::position(BREAD, 100000),
                  FrResult::TotalOverflow),
            ok(FrCommand::RegisterPosition, rc::position(BREAD, 999)),
            ok(FrCommand::CloseCheck, rc::payment(1, 0))};
    // Type 7 is a correction. After its one position it takes no second one, and so no tag block
    // either, since a block would end in a position. Storno and discounts are refused outright.
    QTest::newRow("correction check takes one position") << Steps {
            open(7),
            sellBread(),
            fails(FrCommand::RegisterPosition, bread(), FrResult::MoreThanOneRegistration),
            fails(FrCommand::OpenTagBlock, rc::flagsOnly(), FrResult::MoreThanOneRegistration),
            fails(FrCommand::PositionStorno, bread(), FrResult::StornoImpossible),
            fails(FrCommand::CheckDiscount, rc::discount(0, true, 500),
                  FrResult::DiscountImpossible),
            fails(FrCommand::PositionDiscount, rc::discount(1, true, 500),
                  FrResult::DiscountImpossible),
            ok(FrCommand::CloseCheck, rc::payment(1, 0))};
    // Tag 1214 sets the payment method of the last position, here 7, which has to stand alone in
    // its check. With two positions sold already, neither another position nor the closing is
    // possible.
    QTest::newRow("position paid alone stays alone") << Steps {
            open(),
            sellBread(),
            sellBread(),
            ok(FrCommand::FiscalTagFragment, rc::tag(1214, QByteArray(1, 7))),
            fails(FrCommand::RegisterPosition, bread(), FrResult::MoreThanOneRegistration),
            fails(FrCommand::OpenTagBlock, rc::flagsOnly(), FrResult::MoreThanOneRegistration),
            fails(FrCommand::CloseCheck, rc::payment(1, 0), FrResult::MoreThanOneRegistration)};

    // Entry 0 is the discount on the whole check and needs a position to work on. The second
    // argument means per cent, in hundredths: 99.98 is the highest taken and 99.99 is refused.
    // Once the check has its discount, a position discount is refused as a repetition too.
    QTest::newRow("check discount") << Steps {
            open(),
            fails(FrCommand::CheckDiscount, rc::discount(0, true, 1000),
                  FrResult::DiscountImpossible),
            sellBread(),
            fails(FrCommand::CheckDiscount, rc::discount(1, true, 1000),
                  FrResult::DiscountImpossible),
            fails(FrCommand::CheckDiscount, rc::discount(0, true, 9999), FrResult::WrongDiscount),
            ok(FrCommand::CheckDiscount, rc::discount(0, true, 9998)),
            fails(FrCommand::CheckDiscount, rc::discount(0, false, 100),
                  FrResult::RepeatedDiscount),
            fails(FrCommand::PositionDiscount, rc::discount(1, false, 100),
                  FrResult::RepeatedDiscount)};
    // Entry 1 is for a position. With false the value is a sum in kopecks: 100.00 may take the
    // whole price away, 100.01 may not. A discount on the check can still follow one on the
    // position, though not the other way round.
    QTest::newRow("position discount")
            << Steps {open(),
                      sellBread(),
                      fails(FrCommand::PositionDiscount, rc::discount(0, false, 1000),
                            FrResult::DiscountImpossible),
                      fails(FrCommand::PositionDiscount, rc::discount(1, false, 10001),
                            FrResult::WrongDiscount),
                      fails(FrCommand::PositionDiscount, rc::discount(1, true, 9999),
                            FrResult::WrongDiscount),
                      ok(FrCommand::PositionDiscount, rc::discount(1, false, 10000)),
                      fails(FrCommand::PositionDiscount, rc::discount(1, false, 100),
                            FrResult::RepeatedDiscount),
                      ok(FrCommand::CheckDiscount, rc::discount(0, true, 1000))};
    // The first cancel removes the check's discount, so the position's is still there and a new
    // one counts as repeated. The second cancel removes that, the third finds nothing, and the
    // position can be discounted again.
    QTest::newRow("cancelling discounts, the check's first") << Steps {
            open(),
            fails(FrCommand::CancelDiscount, rc::flagsOnly(), FrResult::CannotCancelDiscount),
            sellBread(),
            fails(FrCommand::CancelDiscount, rc::flagsOnly(), FrResult::CannotCancelDiscount),
            ok(FrCommand::PositionDiscount, rc::discount(1, true, 1000)),
            ok(FrCommand::CheckDiscount, rc::discount(0, true, 500)),
            ok(FrCommand::CancelDiscount, rc::flagsOnly()),
            fails(FrCommand::PositionDiscount, rc::discount(1, true, 1000),
                  FrResult::RepeatedDiscount),
            ok(FrCommand::CancelDiscount, rc::flagsOnly()),
            fails(FrCommand::CancelDiscount, rc::flagsOnly(), FrResult::CannotCancelDiscount),
            ok(FrCommand::PositionDiscount, rc::discount(1, true, 1000))};
    // The mode does not admit these codes while paying, hence NotInThisMode rather than a discount
    // error.
    QTest::newRow("discounts after a payment") << Steps {
            open(),
            sellBread(),
            ok(FrCommand::Payment, rc::payment(1, 1000), PAYING),
            fails(FrCommand::CheckDiscount, rc::discount(0, true, 500), FrResult::NotInThisMode,
                  PAYING),
            fails(FrCommand::PositionDiscount, rc::discount(1, true, 500), FrResult::NotInThisMode,
                  PAYING),
            fails(FrCommand::CancelDiscount, rc::flagsOnly(), FrResult::NotInThisMode, PAYING)};
    QTest::newRow("discounts without a check") << Steps {
            fails(FrCommand::CheckDiscount, rc::discount(0, true, 500), FrResult::CheckClosed),
            fails(FrCommand::PositionDiscount, rc::discount(1, true, 500), FrResult::CheckClosed),
            fails(FrCommand::CancelDiscount, rc::flagsOnly(), FrResult::CheckClosed)};

    // Cancelling drops the payment with the check and returns from PAYING to REG, so a new check
    // can be opened straight away.
    QTest::newRow("cancelling a check under payment")
            << Steps {open(),
                      sellBread(),
                      ok(FrCommand::Payment, rc::payment(1, 5000), PAYING),
                      ok(FrCommand::CancelCheck, QByteArray()),
                      fails(FrCommand::CancelCheck, QByteArray(), FrResult::CheckClosed),
                      open()};
    QTest::newRow("cancelling without a check")
            << Steps {fails(FrCommand::CancelCheck, QByteArray(), FrResult::CheckClosed)};

    QTest::newRow("reserved command")
            << Steps {fails(FrCommand::Reserved, QByteArray(), FrResult::NotInThisMode)};
    // These succeed with or without a check and change neither the check nor the state. While
    // paying, the two cash commands are refused but OpenShift is still acknowledged.
    QTest::newRow("shift and cash commands only acknowledge")
            << Steps {ok(FrCommand::OpenShift, rc::flagsOnly()),
                      ok(FrCommand::CashIn, cash(1000)),
                      ok(FrCommand::CashOut, cash(1000)),
                      open(),
                      sellBread(),
                      ok(FrCommand::Payment, rc::payment(1, 1000), PAYING),
                      fails(FrCommand::CashIn, cash(1000), FrResult::NotInThisMode, PAYING),
                      fails(FrCommand::CashOut, cash(1000), FrResult::NotInThisMode, PAYING),
                      ok(FrCommand::OpenShift, rc::flagsOnly(), PAYING)};
    // A lone tag is stopped at admission, as its code needs an open check. The two block commands
    // are admitted and refused later, which is why their code differs.
    QTest::newRow("tag commands need an open check") << Steps {
            fails(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c"), FrResult::NotInThisMode),
            fails(FrCommand::OpenTagBlock, rc::flagsOnly(), FrResult::CheckClosed),
            fails(FrCommand::PositionWithTagBlock, bread(), FrResult::CheckClosed)};
    QTest::newRow("tags refused while paying") << Steps {
            open(),
            sellBread(),
            ok(FrCommand::Payment, rc::payment(1, 1000), PAYING),
            fails(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c"), FrResult::NotInThisMode,
                  PAYING),
            fails(FrCommand::OpenTagBlock, rc::flagsOnly(), FrResult::NotInThisMode, PAYING),
            fails(FrCommand::PositionWithTagBlock, bread(), FrResult::NotInThisMode, PAYING)};
}

void TestRegMode::commandSequences()
{
    QFETCH(Steps, steps);
    runSteps(steps);
}

void TestRegMode::closedCheckHandedOn_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Payments>("payments");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("change");

    // Two pieces at 100.00 make 200.00, and the register pays that with the money type named in
    // the closing command.
    QTest::newRow("nothing given pays the balance")
            << Steps {open(), ok(FrCommand::RegisterPosition, bread(2000)),
                      ok(FrCommand::CloseCheck, rc::payment(2, 0))}
            << Payments {{2, 20000}} << qint64(20000) << qint64(0);
    // The card has covered the check, so the closing command's cash adds no empty payment to the
    // list.
    QTest::newRow("paid in full before closing with nothing")
            << Steps {open(), sellBread(), ok(FrCommand::Payment, rc::payment(2, 10000), PAYING),
                      ok(FrCommand::CloseCheck, rc::payment(1, 0))}
            << Payments {{2, 10000}} << qint64(10000) << qint64(0);
    // The payment keeps the 150.00 that was given; the 50.00 above the total is shown as change.
    QTest::newRow("cash beyond the total")
            << Steps {open(), sellBread(), ok(FrCommand::CloseCheck, rc::payment(1, 15000))}
            << Payments {{1, 15000}} << qint64(10000) << qint64(5000);
    // The closing 50.00 joins the earlier 30.00 in cash, giving 80.00 as one payment beside the
    // 20.00 by card.
    QTest::newRow("partial payments joined by money type")
            << Steps {open(), sellBread(), ok(FrCommand::Payment, rc::payment(1, 3000), PAYING),
                      ok(FrCommand::Payment, rc::payment(2, 2000), PAYING),
                      ok(FrCommand::CloseCheck, rc::payment(1, 5000))}
            << Payments {{1, 8000}, {2, 2000}} << qint64(10000) << qint64(0);
    // With the 40.00 taken back nothing is paid, so 0 means the whole balance again, and no empty
    // entry of type 2 stays behind.
    QTest::newRow("payment taken back")
            << Steps {open(), sellBread(), ok(FrCommand::Payment, rc::payment(2, 4000), PAYING),
                      ok(FrCommand::PaymentStorno, rc::payment(2, 4000), PAYING),
                      ok(FrCommand::CloseCheck, rc::payment(1, 0))}
            << Payments {{1, 10000}} << qint64(10000) << qint64(0);
    // Three pieces less one make 200.00. The position discount takes off 20.00, leaving 180.00,
    // and ten per cent on the check takes off 18.00, which gives 162.00.
    QTest::newRow("storno and discounts")
            << Steps {open(),
                      ok(FrCommand::RegisterPosition, bread(3000)),
                      ok(FrCommand::PositionStorno, bread(1000)),
                      ok(FrCommand::PositionDiscount, rc::discount(1, false, 2000)),
                      ok(FrCommand::CheckDiscount, rc::discount(0, true, 1000)),
                      ok(FrCommand::CloseCheck, rc::payment(1, 0))}
            << Payments {{1, 16200}} << qint64(16200) << qint64(0);
}

void TestRegMode::closedCheckHandedOn()
{
    QFETCH(Steps, steps);
    QFETCH(Payments, payments);
    QFETCH(qint64, total);
    QFETCH(qint64, change);

    runSteps(steps);
    QCOMPARE(m_handedOn->count(), 1);
    // The executor lets go of the check once it is handed on, so the next opening is not refused.
    QVERIFY(!FscRegModeExecutor::currentCheck());
    const fiscal::PBaseCheck check = m_handedOn->at(0).at(0).value<fiscal::PBaseCheck>();
    QVERIFY(check);
    QCOMPARE(paymentsOf(*check), payments);
    QCOMPARE(check->operationsTotal().value(), total);
    QCOMPARE(check->change().value(), change);
    // An excess in cash goes into the change and does not make the balance negative.
    QCOMPARE(check->balance().value(), qint64(0));
    QCOMPARE(check->cashier(), m_cashier.name());
    QCOMPARE(check->cashierInn(), m_cashier.inn());
    // Also true after a storno: the 3 - 1 pieces stay one position.
    QCOMPARE(check->operations().size(), 1);
    QCOMPARE(check->operations().first().itemName(), BREAD);
}

void TestRegMode::checkTypeGivesKindAndPaymentType_data()
{
    QTest::addColumn<int>("checkType");
    QTest::addColumn<bool>("correction");
    QTest::addColumn<int>("paymentType");

    QTest::newRow("1 income") << 1 << false << 0x01;
    QTest::newRow("2 income return") << 2 << false << 0x02;
    QTest::newRow("3 without sign") << 3 << false << 0x80;
    // Types 3, 6 and 8 exist but have no payment sign of their own, and the check reports 0x80 for
    // them.
    QTest::newRow("4 expense") << 4 << false << 0x03;
    QTest::newRow("5 expense return") << 5 << false << 0x04;
    QTest::newRow("6 without sign") << 6 << false << 0x80;
    QTest::newRow("7 income correction") << 7 << true << 0x01;
    QTest::newRow("8 correction without sign") << 8 << true << 0x80;
    QTest::newRow("9 expense correction") << 9 << true << 0x03;
}

void TestRegMode::checkTypeGivesKindAndPaymentType()
{
    QFETCH(int, checkType);
    QFETCH(bool, correction);
    QFETCH(int, paymentType);

    // A printable check, bit 1 of "flags".
    QCOMPARE(run(FrCommand::OpenCheck, rc::openCheck(quint8(checkType), 0x02)).cmd().result(),
             quint8(0));
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QVERIFY(check);
    // Exactly one of the two casts must succeed, as a correction is a class of its own and not a
    // Check with a flag.
    QCOMPARE(bool(dynamic_cast<fiscal::CorrectionCheck *>(check.data())), correction);
    QCOMPARE(bool(dynamic_cast<fiscal::Check *>(check.data())), !correction);
    QCOMPARE(int(check->type()), paymentType);
    QCOMPARE(int(check->checkType()), checkType);
    QVERIFY(check->isOpened());
    QVERIFY(check->isPrintable());
    QCOMPARE(EmulationFixture::state(), REG);
}

// Follows the numbers in the answers. The check is 2.5 * 100.00 = 250.00, and 200.00 leaves a
// balance of 50.00. Another 70.00 brings the balance to 0 with 20.00 change. Taking the 70.00 back
// restores the 50.00 and clears the change.
void TestRegMode::paymentAnswersBalanceAndChange()
{
    runSteps({open(), ok(FrCommand::RegisterPosition, bread(2500))});
    const core::FrTask first = run(FrCommand::Payment, rc::payment(1, 20000));
    qtkit::FixNumber balance;
    balance.setMap(first.cmd().resultData().value(QStringLiteral("balance")).toMap());
    QCOMPARE(balance.value(), qint64(5000));

    const core::FrTask second = run(FrCommand::Payment, rc::payment(1, 7000));
    qtkit::FixNumber change;
    change.setMap(second.cmd().resultData().value(QStringLiteral("change")).toMap());
    balance.setMap(second.cmd().resultData().value(QStringLiteral("balance")).toMap());
    QCOMPARE(balance.value(), qint64(0));
    QCOMPARE(change.value(), qint64(2000));

    const core::FrTask storno = run(FrCommand::PaymentStorno, rc::payment(1, 7000));
    balance.setMap(storno.cmd().resultData().value(QStringLiteral("balance")).toMap());
    change.setMap(storno.cmd().resultData().value(QStringLiteral("change")).toMap());
    QCOMPARE(balance.value(), qint64(5000));
    QCOMPARE(change.value(), qint64(0));
}

void TestRegMode::moneyTypesFollowTable()
{
    runSteps({open(), sellBread(), ok(FrCommand::Payment, rc::payment(2, 1000), PAYING)});
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    // The policies lie one after another from money type 1, so + 1 is the cell of type 2. It is
    // switched off while 10.00 of that type is already paid.
    QVERIFY(typeAndModes.setValue(1, core::FrTypeAndModes::FirstMoneyTypePolicy + 1, 0));
    QVERIFY(typeAndModes.save());
    // The table is consulted for each command: type 2 is now refused even for taking back its own
    // payment, while cash goes on working.
    runSteps({fails(FrCommand::Payment, rc::payment(2, 1000), FrResult::WrongMoneyType, PAYING),
              fails(FrCommand::PaymentStorno, rc::payment(2, 1000), FrResult::WrongMoneyType,
                    PAYING),
              fails(FrCommand::PaymentStorno, rc::payment(7, 0), FrResult::WrongMoneyType, PAYING),
              ok(FrCommand::Payment, rc::payment(1, 1000), PAYING),
              ok(FrCommand::PaymentStorno, rc::payment(1, 1000), PAYING)});
}

// Section 0 means section 1, and tax 0 means the tax of the section. The tags do not follow the
// order of the tax numbers: 1 and 2 give 1102 and 1103, 3 and 4 give 1106 and 1107, 5 and 6 give
// 1104 and 1105.
void TestRegMode::positionTakesSectionAndTax_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("tax");
    QTest::addColumn<int>("sectionTax");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("wantSection");
    QTest::addColumn<QString>("sectionName");
    QTest::addColumn<int>("wantTax");
    QTest::addColumn<int>("taxTag");

    QTest::newRow("no section: the first, unnamed")
            << 0 << 0 << 6 << 0 << 1 << QString() << 6 << 1105;
    QTest::newRow("section with its name and tax")
            << 2 << 0 << 2 << 0 << 2 << QStringLiteral("Молочный") << 2 << 1103;
    QTest::newRow("own tax before the section's")
            << 2 << 1 << 2 << 0 << 2 << QStringLiteral("Молочный") << 1 << 1102;
    QTest::newRow("tax 3") << 2 << 3 << 2 << 0 << 2 << QStringLiteral("Молочный") << 3 << 1106;
    QTest::newRow("tax 4") << 2 << 4 << 2 << 0 << 2 << QStringLiteral("Молочный") << 4 << 1107;
    QTest::newRow("tax 5") << 2 << 5 << 2 << 0 << 2 << QStringLiteral("Молочный") << 5 << 1104;
    // The position names no tax, so the section's 7 is used and refused, just as a 7 sent by the
    // client is.
    QTest::newRow("section taxed beyond the six taxes")
            << 2 << 0 << 7 << int(FrResult::WrongTax) << 0 << QString() << 0 << 0;
    QTest::newRow("section the table lacks")
            << 17 << 1 << 2 << int(FrResult::WrongSection) << 0 << QString() << 0 << 0;
}

void TestRegMode::positionTakesSectionAndTax()
{
    QFETCH(int, section);
    QFETCH(int, tax);
    QFETCH(int, sectionTax);
    QFETCH(int, result);
    QFETCH(int, wantSection);
    QFETCH(QString, sectionName);
    QFETCH(int, wantTax);
    QFETCH(int, taxTag);

    // The tables are saved before the check is opened. Section 1 has tax 6 in each row, which is
    // what the row without a section must arrive at.
    core::FrSectionsTable sections;
    sections.load();
    QVERIFY(sections.setValue(1, core::FrSectionsTable::Tax, 6));
    QVERIFY(sections.setValue(2, core::FrSectionsTable::Name, QStringLiteral("Молочный")));
    QVERIFY(sections.setValue(2, core::FrSectionsTable::Tax, sectionTax));
    QVERIFY(sections.save());

    runSteps({open()});
    QCOMPARE(int(run(FrCommand::RegisterPosition, withPositionTax(quint8(tax), quint8(section)))
                         .cmd()
                         .result()),
             result);
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    if (result != 0) {
        // A refused position leaves nothing in the check, so there is nothing further to compare.
        QVERIFY(!check->hasOperations());
        return;
    }
    QCOMPARE(check->operations().size(), 1);
    const fiscal::CheckOperation position = check->operations().first();
    QCOMPARE(position.section(), wantSection);
    QCOMPARE(position.sectionName(), sectionName);
    QCOMPARE(position.taxNumber(), wantTax);
    QCOMPARE(int(fiscal::tagNumber(position.taxTag())), taxTag);
}

void TestRegMode::positionDiscountTakesTableEntry()
{
    core::FrDiscountsTable discounts;
    discounts.load();
    QVERIFY(discounts.setValue(1, core::FrDiscountsTable::Name, QStringLiteral("НАЦЕНКА")));
    QVERIFY(discounts.setValue(1, core::FrDiscountsTable::IsDiscount, 0));
    QVERIFY(discounts.save());

    // The client asks for a discount; the register's discount 1 is a surcharge.
    runSteps({open(), sellBread(), ok(FrCommand::PositionDiscount, rc::discount(1, true, 1000))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    const fiscal::CheckDiscount discount = check->operations().last().discount();
    QCOMPARE(discount.name(), QStringLiteral("НАЦЕНКА"));
    QVERIFY(!discount.isDiscount());
    // Ten per cent is added, not taken off: 100.00 becomes 110.00. The client gives the size,
    // while the table gives the name and the direction.
    QCOMPARE(check->operationsTotal().value(), qint64(11000));
}

// The last argument of each command sets bit 0 of the flags. The result must be the one that the
// real command would give, refusals included, while the check stays as it is.
void TestRegMode::checkOnlyChangesNothing_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("result");

    QTest::newRow("open beside the open check")
            << FrCommand::OpenCheck << rc::openCheck(1, 1) << int(FrResult::CheckOpen);
    QTest::newRow("position") << FrCommand::RegisterPosition << bread(1000, 1) << 0;
    QTest::newRow("position refused") << FrCommand::RegisterPosition
                                      << rc::position(BREAD, 0, 1000, 1) << int(FrResult::WrongSum);
    QTest::newRow("storno") << FrCommand::PositionStorno << bread(1000, 1) << 0;
    QTest::newRow("check discount")
            << FrCommand::CheckDiscount << rc::discount(0, true, 500, 1) << 0;
    QTest::newRow("position discount")
            << FrCommand::PositionDiscount << rc::discount(1, true, 500, 1) << 0;
    QTest::newRow("tag block") << FrCommand::OpenTagBlock << rc::flagsOnly(1) << 0;
    QTest::newRow("position with tags") << FrCommand::PositionWithTagBlock << bread(1000, 1) << 0;
    QTest::newRow("close") << FrCommand::CloseCheck << rc::payment(1, 0, 1) << 0;
    QTest::newRow("close refused")
            << FrCommand::CloseCheck << rc::payment(1, 100, 1) << int(FrResult::PaymentsBelowTotal);
}

void TestRegMode::checkOnlyChangesNothing()
{
    QFETCH(quint8, code);
    QFETCH(QByteArray, params);
    QFETCH(int, result);

    runSteps({open(), sellBread(), ok(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c"))});
    // Taken with a position and a tag in the check, so a change to the positions, the properties
    // or the payments would show in the comparison.
    const QVariantMap before = fullMap(FscRegModeExecutor::currentCheck());
    QCOMPARE(int(run(code, params).cmd().result()), result);
    QCOMPARE(fullMap(FscRegModeExecutor::currentCheck()), before);
    QCOMPARE(EmulationFixture::state(), REG);
    QCOMPARE(m_handedOn->count(), 0);
    // No tag block was opened either: a tag still goes to the check at once.
    runSteps({ok(FrCommand::FiscalTagFragment, rc::tag(1008, "b@c.d"))});
    QCOMPARE(text(propertyOf(FscRegModeExecutor::currentCheck()->properties(), 1008)),
             QStringLiteral("b@c.d"));
}

void TestRegMode::withoutBusOutletCheckStaysOpen()
{
    runSteps({open(), sellBread()});
    core::FrTask task(1, core::FrTask::DefaultFlags,
                      core::FrCmd(FrCommand::CloseCheck,
                                  rc::decode(FrCommand::CloseCheck, rc::payment(1, 0))));
    // Built by hand because run() hands over the bus proxy, and this test needs an executor
    // without one.
    FscRegModeExecutor(&m_printer, nullptr).execute(task);
    QCOMPARE(task.state(), FrTaskState::Failed);
    QVERIFY(FscRegModeExecutor::isCheckOpened());
    // Closing with 0 pays the balance by itself. When the check cannot be handed on, that payment
    // must not stay, or the repeated closing would start from a paid check.
    QVERIFY(FscRegModeExecutor::currentCheck()->payments().isEmpty());
    runSteps({ok(FrCommand::CloseCheck, rc::payment(1, 0))});
    QCOMPARE(m_handedOn->count(), 1);
}

void TestRegMode::tagOutsideBlockGoesToCheckOrPosition()
{
    runSteps({open(), ok(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c")), sellBread(),
              ok(FrCommand::FiscalTagFragment, rc::tag(1197, "kg")),
              ok(FrCommand::FiscalTagFragment, rc::tag(1192, "extra"))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QCOMPARE(text(propertyOf(check->properties(), 1008)), QStringLiteral("a@b.c"));
    // The tag decides where it goes and not the moment: 1192 belongs to the check although it came
    // after the position, while 1197 goes to the last position.
    QCOMPARE(text(propertyOf(check->properties(), 1192)), QStringLiteral("extra"));
    QVERIFY(!propertyOf(check->properties(), 1197));
    QCOMPARE(text(propertyOf(check->operations().first().properties(), 1197)),
             QStringLiteral("kg"));
}

void TestRegMode::tagInsideBlockWaitsForItsPosition()
{
    runSteps({open(), sellBread(), ok(FrCommand::OpenTagBlock, rc::flagsOnly()),
              ok(FrCommand::FiscalTagFragment, rc::tag(1197, "kg")),
              ok(FrCommand::FiscalTagFragment, rc::tag(1214, QByteArray(1, 1)))});
    fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    // The bread sold before the block gets neither of the two tags, although outside a block both
    // would have gone to it.
    QVERIFY(check->operations().first().properties().isEmpty());
    QCOMPARE(check->operations().first().method(), fiscal::CheckOperation::DefaultMethod);

    runSteps({ok(FrCommand::PositionWithTagBlock,
                 rc::position(QStringLiteral("Сахар"), 5000, 2000))});
    check = FscRegModeExecutor::currentCheck();
    QCOMPARE(check->operations().size(), 2);
    QVERIFY(check->operations().first().properties().isEmpty());
    const fiscal::CheckOperation sugar = check->operations().last();
    QCOMPARE(sugar.itemName(), QStringLiteral("Сахар"));
    QCOMPARE(text(propertyOf(sugar.properties(), 1197)), QStringLiteral("kg"));
    // Tag 1214 becomes the position's method; the other tag is kept as a property.
    QCOMPARE(int(sugar.method()), 1);
    QCOMPARE(sugar.section(), 1);

    // The block is over: the next tag is the check's.
    runSteps({ok(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c"))});
    QCOMPARE(text(propertyOf(FscRegModeExecutor::currentCheck()->properties(), 1008)),
             QStringLiteral("a@b.c"));
}

void TestRegMode::positionEndsBlockWithoutItsTags()
{
    runSteps({open(), ok(FrCommand::OpenTagBlock, rc::flagsOnly()),
              ok(FrCommand::FiscalTagFragment, rc::tag(1197, "kg")),
              ok(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c")), sellBread(),
              ok(FrCommand::FiscalTagFragment, rc::tag(1192, "x"))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    // A plain position ends the block and its tags are dropped: 1197 is not on the bread, and 1008
    // has not fallen through to the check. The 1192 sent afterwards is taken at once.
    QVERIFY(check->operations().first().properties().isEmpty());
    QVERIFY(!propertyOf(check->properties(), 1008));
    QCOMPARE(text(propertyOf(check->properties(), 1192)), QStringLiteral("x"));
}

void TestRegMode::stornoKeepsBlockOpen()
{
    runSteps({open(), sellBread(), ok(FrCommand::OpenTagBlock, rc::flagsOnly()),
              ok(FrCommand::FiscalTagFragment, rc::tag(1197, "kg")),
              ok(FrCommand::PositionStorno, bread()),
              ok(FrCommand::FiscalTagFragment, rc::tag(1212, QByteArray(1, 1))),
              ok(FrCommand::PositionWithTagBlock, rc::position(QStringLiteral("Сахар"), 5000))});
    const fiscal::CheckOperation sugar = FscRegModeExecutor::currentCheck()->operations().last();
    // The storno dropped the 1197 collected before it but left the block open, so the 1212 sent
    // after it still waited for the sugar.
    QVERIFY(!propertyOf(sugar.properties(), 1197));
    QVERIFY(propertyOf(sugar.properties(), 1212));
}

void TestRegMode::checkingBlockPositionKeepsTags()
{
    runSteps({open(), ok(FrCommand::OpenTagBlock, rc::flagsOnly()),
              ok(FrCommand::FiscalTagFragment, rc::tag(1197, "kg")),
              ok(FrCommand::PositionWithTagBlock, bread(1000, 0x01)),
              ok(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c"))});
    fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QVERIFY(!check->hasOperations());
    // The block is still open after the tested position, so 1008 has joined the waiting tags
    // instead of going to the check.
    QVERIFY(check->properties().isEmpty());

    runSteps({ok(FrCommand::PositionWithTagBlock, bread())});
    check = FscRegModeExecutor::currentCheck();
    QCOMPARE(text(propertyOf(check->operations().first().properties(), 1197)),
             QStringLiteral("kg"));
    // The real position has ended the block, and 1008, collected within it, has not gone over to
    // the check.
    QVERIFY(check->properties().isEmpty());
}

void TestRegMode::blockOfCancelledCheckHoldsNothingBack()
{
    // The client sends the check's tags first, as soon as the check is open.
    runSteps({open(), sellBread(), ok(FrCommand::OpenTagBlock, rc::flagsOnly()),
              ok(FrCommand::CancelCheck, QByteArray()), open(),
              ok(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c")), sellBread(),
              ok(FrCommand::CloseCheck, rc::payment(1, 0))});
    // Had the block outlived its check, the 1008 of the new check would have waited in it and been
    // dropped by the plain position.
    const fiscal::PBaseCheck check = m_handedOn->at(0).at(0).value<fiscal::PBaseCheck>();
    QCOMPARE(text(propertyOf(check->properties(), 1008)), QStringLiteral("a@b.c"));
}

void TestRegMode::badFragmentDropsCollectedOnes()
{
    // Split three bytes in, inside the header of the tag, so neither part can be read alone. A
    // fragment that claims a count of 0 is refused and discards the first part; the second part
    // then has nothing to follow, and both must be sent again from the start.
    const QByteArray block = rc::tlv(1008, "a@b.c");
    runSteps({open(), ok(FrCommand::FiscalTagFragment, rc::fragment(2, 0, block.left(3))),
              fails(FrCommand::FiscalTagFragment, rc::fragment(0, 0, block), FrResult::WrongFormat),
              fails(FrCommand::FiscalTagFragment, rc::fragment(2, 1, block.mid(3)),
                    FrResult::WrongFormat),
              ok(FrCommand::FiscalTagFragment, rc::fragment(2, 0, block.left(3))),
              ok(FrCommand::FiscalTagFragment, rc::fragment(2, 1, block.mid(3)))});
    QCOMPARE(text(propertyOf(FscRegModeExecutor::currentCheck()->properties(), 1008)),
             QStringLiteral("a@b.c"));
}

void TestRegMode::refusedTagIsWrongFormat()
{
    // A position's tag with no position, a correction's tag on a sale, a tag whose value
    // does not fit it.
    runSteps({open(),
              fails(FrCommand::FiscalTagFragment, rc::tag(1197, "kg"), FrResult::WrongFormat),
              fails(FrCommand::FiscalTagFragment, rc::tag(1173, QByteArray(1, 0)),
                    FrResult::WrongFormat),
              fails(FrCommand::FiscalTagFragment, rc::tag(1008, QByteArray(65, 'a')),
                    FrResult::WrongFormat),
              ok(FrCommand::FiscalTagFragment, rc::tag(1008, "a"))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    // The three refused tags have left nothing behind.
    QCOMPARE(check->properties().size(), 1);
}

void TestRegMode::cashPageTagsAreKept_data()
{
    QTest::addColumn<quint8>("checkType");
    // Sent after the check was opened, before its position.
    QTest::addColumn<Blocks>("checkTags");
    // Sent after the position was registered.
    QTest::addColumn<Blocks>("positionTags");
    QTest::addColumn<QList<int>>("onCheck");
    QTest::addColumn<QList<int>>("onPosition");
    QTest::addColumn<int>("method");

    const auto byte = [](quint8 value) { return QByteArray(1, char(value)); };
    const QByteArray details = rc::tag(3005, cp866(QStringLiteral("Номер телефона\t9990001122")));

    QTest::newRow("the check's own tags")
            << quint8(1)
            << Blocks {rc::tag(1055, byte(0)), rc::tag(1008, "buyer@example.com"),
                       rc::tag(1192, cp866(QStringLiteral("Бланк 7"))),
                       rc::tag(1084, rc::tlv(1085, "A") + rc::tlv(1086, "B"))}
            << Blocks() << QList<int> {1008, 1055, 1084, 1192} << QList<int>()
            << int(fiscal::CheckOperation::DefaultMethod);
    // Tag 1214 is missing from the expected list because it sets the method, given as 1 in the
    // last column. The others must be kept, with the nested ones inside 1223 and 1224.
    QTest::newRow("a payment agent's position")
            << quint8(1) << Blocks()
            << Blocks {rc::tag(1214, byte(1)),
                       rc::tag(1212, byte(4)),
                       rc::tag(1222, byte(0x04)),
                       rc::tag(1223, rc::tlv(1073, "+72") + rc::tlv(1074, "+73")),
                       rc::tag(1224, rc::tlv(1225, cp866(QStringLiteral("Связь-Плюс")))
                                             + rc::tlv(1171, "+74")),
                       rc::tag(1226, "500100732259"),
                       rc::tag(1197, cp866(QStringLiteral("кг"))),
                       details,
                       rc::tag(1191, "X-1")}
            << QList<int>() << QList<int> {1191, 1197, 1212, 1222, 1223, 1224, 1226, 3005} << 1;
    // The supplier's empty INN and phone are sent as tags of length 0. They must be accepted, and
    // 1226 is kept even without a value.
    QTest::newRow("a bank payment agent's position, supplier without INN and phone")
            << quint8(2) << Blocks()
            << Blocks {rc::tag(1214, byte(4)),
                       rc::tag(1212, byte(10)),
                       rc::tag(1222, byte(0x01)),
                       rc::tag(1223, rc::tlv(1073, "+72") + rc::tlv(1026, "OP")
                                             + rc::tlv(1075, "+71") + rc::tlv(1005, "ADR")
                                             + rc::tlv(1016, "7700000000  ")
                                             + rc::tlv(1044, "OPN")),
                       rc::tag(1224, rc::tlv(1225, "Loans") + rc::tlv(1171, QByteArray())),
                       rc::tag(1226, QByteArray()),
                       rc::tag(3005, cp866(QStringLiteral(
                                             "Дата рождения\t\nДоговор\tD-1\nФамилия\tИванов")))}
            << QList<int>() << QList<int> {1212, 1222, 1223, 1224, 1226, 3005} << 4;
    // These tags come after the position and still belong to the check, so the position gets none
    // and keeps its default method.
    QTest::newRow("a correction check")
            << quint8(7) << Blocks()
            << Blocks {rc::tag(1055, byte(2)), rc::tag(1173, byte(1)),
                       rc::tag(1174, rc::tlv(1177, cp866(QStringLiteral("Предписание")))
                                             + rc::tlv(1178, bytes({0x80, 0x41, 0x7A, 0x5A}))
                                             + rc::tlv(1179, "12-3"))}
            << QList<int> {1055, 1173, 1174} << QList<int>()
            << int(fiscal::CheckOperation::DefaultMethod);
    QTest::newRow("the commission")
            << quint8(1) << Blocks() << Blocks {rc::tag(1212, byte(11))} << QList<int>()
            << QList<int> {1212} << int(fiscal::CheckOperation::DefaultMethod);
}

void TestRegMode::cashPageTagsAreKept()
{
    QFETCH(quint8, checkType);
    QFETCH(Blocks, checkTags);
    QFETCH(Blocks, positionTags);
    QFETCH(QList<int>, onCheck);
    QFETCH(QList<int>, onPosition);
    QFETCH(int, method);

    // The steps follow the order of a real check: the opening, the check's tags, one position, its
    // tags and the closing, with success expected at each.
    Steps steps {open(checkType)};
    for (const QByteArray &tag : checkTags)
        steps << ok(FrCommand::FiscalTagFragment, tag);
    steps << sellBread();
    for (const QByteArray &tag : positionTags)
        steps << ok(FrCommand::FiscalTagFragment, tag);
    steps << ok(FrCommand::CloseCheck, rc::payment(1, 0));
    runSteps(steps);

    // Handed on with the check or its position, into what the remote fiscal server receives.
    QCOMPARE(m_handedOn->count(), 1);
    const fiscal::PBaseCheck check = m_handedOn->at(0).at(0).value<fiscal::PBaseCheck>();
    const QVariantMap document
            = check->toMap(false, false).value(QStringLiteral("document")).toMap();
    // The lists are compared whole, so a tag that is lost, sent twice or put on the other level
    // fails the test.
    QCOMPARE(tagsOf(document.value(QStringLiteral("properties")).toList()), onCheck);
    const QVariantList positions = document.value(QStringLiteral("positions")).toList();
    QCOMPARE(positions.size(), 1);
    const QVariantMap position = positions.first().toMap();
    QCOMPARE(tagsOf(position.value(QStringLiteral("properties")).toList()), onPosition);
    QCOMPARE(position.value(QStringLiteral("method")).toInt(), method);
    // The supplier's payment details as text, their lines and tabs kept.
    const QByteArray detailsTag = rc::tag(3005, QByteArray()).left(5);
    for (const QByteArray &tag : positionTags) {
        // The first five bytes of a fragment reach through the tag number and are the same for any
        // value of that tag. Two bytes of length follow, so the value starts at byte 7.
        if (tag.startsWith(detailsTag)) {
            QCOMPARE(text(propertyOf(check->operations().first().properties(), 3005)),
                     QTextCodec::codecForName("IBM 866")->toUnicode(tag.mid(7)));
        }
    }
}

void TestRegMode::tagBlockIsBounded()
{
    runSteps({open(), ok(FrCommand::OpenTagBlock, rc::flagsOnly())});
    // Tags of a block wait for its position; a client cannot make them wait without end.
    const QByteArray value(4000, 'x');
    // A new tag number for each round, so that the values add up and do not replace one another.
    quint16 tag = 30000;
    core::FrCmd::Result result = 0;
    // A thousand rounds bound the loop at about 4 MB; if nothing were refused by then, the
    // comparison below would fail on the result 0.
    for (int sent = 0; sent < 1000 && result == 0; ++sent)
        result = run(FrCommand::FiscalTagFragment, rc::tag(tag++, value)).cmd().result();
    QCOMPARE(int(result), int(FrResult::TagBufferFull));
    QVERIFY(FscRegModeExecutor::isCheckOpened());
    // The position takes the block; the buffer is free again.
    runSteps({ok(FrCommand::PositionWithTagBlock, bread()),
              ok(FrCommand::OpenTagBlock, rc::flagsOnly()),
              ok(FrCommand::FiscalTagFragment, rc::tag(tag, value))});
}

void TestRegMode::textLinesBelongToOpenCheck()
{
    QSignalSpy printed(&m_printer, &VornPrinterProxy::sendDoc);
    EmulationFixture::publishPrinterState(0);
    runSteps({open(), ok(FrCommand::PrintText, QByteArray("line one")),
              ok(FrCommand::FinishTicket, QByteArray()),
              ok(FrCommand::PrintText, QByteArray("line two"))});
    // The lines are held in the check, and the end of the ticket is acknowledged without adding a
    // line or printing.
    QCOMPARE(printed.count(), 0);
    QCOMPARE(FscRegModeExecutor::currentCheck()->printableStrings(),
             QStringList({QStringLiteral("line one"), QStringLiteral("line two")}));

    // Without a check the line goes to the printer.
    runSteps({ok(FrCommand::CancelCheck, QByteArray()),
              ok(FrCommand::PrintText, QByteArray("alone")),
              ok(FrCommand::FinishTicket, QByteArray())});
    // One document for the line and one for the end of the ticket; cancelling the check has
    // printed nothing, not even the lines it held.
    QCOMPARE(printed.count(), 2);
}

void TestRegMode::textLinesOfCheckAreBounded_data()
{
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<int>("linesTaken");
    QTest::addColumn<bool>("emptyLineTaken");

    // 1000 lines of 10 characters reach the limit on the number of lines, so even an empty one is
    // refused.
    QTest::newRow("many short lines") << 10 << 1000 << false;
    // Six lines make 60000 characters, and a seventh would pass the limit on the total length. The
    // number of lines is still small, so an empty line fits.
    QTest::newRow("few long lines") << 10000 << 6 << true;
}

void TestRegMode::textLinesOfCheckAreBounded()
{
    QFETCH(int, lineLength);
    QFETCH(int, linesTaken);
    QFETCH(bool, emptyLineTaken);

    runSteps({open()});
    const QByteArray line(lineLength, 'a');
    for (int i = 0; i < linesTaken; ++i)
        QCOMPARE(run(FrCommand::PrintText, line).cmd().result(), quint8(0));
    runSteps({fails(FrCommand::PrintText, line, FrResult::CheckBufferFull),
              emptyLineTaken
                      ? ok(FrCommand::PrintText, QByteArray())
                      : fails(FrCommand::PrintText, QByteArray(), FrResult::CheckBufferFull)});
    // The refused line is not kept in part: the count is that of the accepted lines.
    QCOMPARE(FscRegModeExecutor::currentCheck()->printableStrings().size(),
             linesTaken + (emptyLineTaken ? 1 : 0));
    // The check itself goes on.
    runSteps({sellBread(), ok(FrCommand::CloseCheck, rc::payment(1, 0))});
}

void TestRegMode::modeExitWaitsForPayment()
{
    runSteps({open(), sellBread(), ok(FrCommand::Payment, rc::payment(1, 1000), PAYING)});
    // The submodes 4, 5 and 6 all hold the mode, although the commands tested here lead to 4
    // alone.
    for (quint8 state : {quint8(0x14), quint8(0x15), quint8(0x16)}) {
        EmulationFixture::setState(state);
        QVERIFY(!FscRegModeExecutor(&m_printer, &m_relayd).canExitMode());
    }
    // Back to the state that belongs to the check, as closing is not admitted in 0x16. The 10.00
    // already paid and 90.00 more close it.
    EmulationFixture::setState(PAYING);
    runSteps({ok(FrCommand::CloseCheck, rc::payment(1, 9000))});
    QVERIFY(FscRegModeExecutor(&m_printer, &m_relayd).canExitMode());
    QCOMPARE(int(FscModeSwitch::exitMode(&m_printer, &m_relayd)), 0);
}

void TestRegMode::currentCheckIsCopy()
{
    QVERIFY(!FscRegModeExecutor::currentCheck());
    runSteps({open(), sellBread()});
    // The caller gets a copy: paying it and marking it closed must not reach the register's own
    // check, which changes through commands alone.
    fiscal::PBaseCheck copy = FscRegModeExecutor::currentCheck();
    copy->addPayment(fiscal::CheckPayment(fiscal::MoneyTypeCash, copy->balance()));
    copy->setIsOpened(false);
    QVERIFY(FscRegModeExecutor::isCheckOpened());
    QVERIFY(FscRegModeExecutor::currentCheck()->payments().isEmpty());
}

QTEST_GUILESS_MAIN(TestRegMode)
#include "tst_regmode.moc"
