// The registration mode's admission rules on their own: a check built for the case, the state
// byte and the shift flag go in, a result code comes out. The device tables are the defaults
// of a fresh emulation.

#include "emulationfixture.h"

#include "frtasks/fscregadmission.h"

#include "qtkit/fixnumber.h"
#include "taxpapers/check.h"
#include "taxpapers/checkdiscount.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/correctioncheck.h"
#include "vornframe/frprotocol.h"

#include <QTest>

#include <memory>

namespace {

// The state byte is given beside the check and isn't worked out from it, so a row has to pair them
// itself: PaidInPart and PaidInFull go with PAYING, unpaid checks with REG.
constexpr quint8 REG = FscRegAdmission::Registration;
constexpr quint8 PAYING = FscRegAdmission::Paying;
// Neither closing nor paying is admitted in this state; both answer NotInThisMode even for a check
// that would otherwise pass.
constexpr quint8 OTHER_SUB_MODE = 0x15;
// Used by default in admission(). The openCheck rows are the ones that pass 0 instead, to stand
// for a closed shift.
constexpr int SHIFT_OPEN = 0x02;

constexpr quint8 CASH = 1;
constexpr quint8 CARD = 2;
// A position with this method may not share its check: it blocks a further position, and a check
// that holds it beside another can't be closed.
constexpr quint8 METHOD_ALONE = 7;

// The makeCheck() positions and the rows have to use the same name, because a storno finds the
// sold position by it: another name gives NotSold.
const QString BREAD = QStringLiteral("Хлеб");

// The checks the cases start from. Every sold position is bread at 100.00.
enum class Shape {
    None, // no check in the slot
    Closed, // a sale check that is no longer open
    Empty, // an open sale check without positions
    Bread, // one bread sold
    BreadWithDiscount, // one bread with a discount of its own
    BreadWithCheckDiscount, // one bread and a discount on the check
    PaidInPart, // one bread, 30.00 paid in cash
    PaidInFull, // one bread, paid by card
    // Two positions of 100.00, so 200.00 is due here, while the other shapes with positions start
    // from 100.00.
    TwoWithAlone, // bread, then a position that must stay alone
    LastAlone, // one position that must stay alone
    Return, // an income return with one bread
    ExpenseReturn, // an expense return with one bread
    Correction, // a correction check with one position
};

// The number counts hundredths: 10000 is 100.00. discount() uses it for percentages too, where
// 9998 is 99.98 %.
qtkit::FixNumber money(qint64 kopecks)
{
    return qtkit::FixNumber(100, kopecks);
}

// The number counts thousandths: 1000 is one whole piece and 400 is 0.400.
qtkit::FixNumber quantity(qint64 thousandths)
{
    return qtkit::FixNumber(1000, thousandths);
}

// A position as a caller hands it in, before the rules have seen it. The defaults cost 100.00 x
// 1.000 = 100.00, the total that most sums in the rows are measured against.
fiscal::CheckOperation position(const QString &name = BREAD, qint64 kopecks = 10000,
                                qint64 thousandths = 1000)
{
    fiscal::CheckOperation operation;
    operation.setItemName(name);
    operation.setPrice(money(kopecks));
    operation.setQuantity(quantity(thousandths));
    return operation;
}

// The money type is cast from a plain number without a check, so that rows can pass types the
// rules have to refuse, such as 7.
fiscal::CheckPayment payment(quint8 moneyType, qint64 kopecks)
{
    fiscal::CheckPayment p;
    p.setMoneyType(fiscal::MoneyType(moneyType));
    p.setSum(money(kopecks));
    return p;
}

// The unit of the value hangs on the percent flag: discount(true, 500, 0) is 5.00 %,
// discount(false, 1000) takes 10.00 off the sum.
fiscal::CheckDiscount discount(bool percent, qint64 hundredths, int type = 1)
{
    fiscal::CheckDiscount d;
    d.setPercent(percent);
    d.setValue(money(hundredths));
    d.setType(type);
    return d;
}

// A position as a check holds it once admitted: completed from the device tables.
fiscal::CheckOperation sold(fiscal::CheckOperation position)
{
    // canAddPosition() fills in the position it is given, so an empty sale check is enough to get
    // a completed one. The device tables have to be there already, which ties this helper to the
    // time between init() and cleanup().
    fiscal::PBaseCheck empty(new fiscal::Check);
    // Without this the rules would answer CheckClosed, as they do for Shape::Closed.
    empty->setIsOpened(true);
    FscRegAdmission(empty, REG, SHIFT_OPEN).canAddPosition(position);
    return position;
}

// Builds the check in three steps: the head common to all shapes, the switch that changes the
// bread or the check, and a tail that adds the bread and then a payment. Shapes without positions
// leave before the tail. It calls sold(), so it must run in a test body: Qt Test calls the _data
// functions before init(), when there is no fixture yet. That is why the rows carry a Shape and
// not a finished check.
fiscal::PBaseCheck makeCheck(Shape shape)
{
    // A null pointer stands for the empty slot; the rules have to cope with it and answer
    // CheckClosed.
    if (shape == Shape::None)
        return fiscal::PBaseCheck();
    const bool correction = shape == Shape::Correction;
    // Both branches are cast to the base class because the conditional operator needs one common
    // type for its two pointers.
    fiscal::PBaseCheck check(correction
                                     ? static_cast<fiscal::BaseCheck *>(new fiscal::CorrectionCheck)
                                     : static_cast<fiscal::BaseCheck *>(new fiscal::Check));
    // Shape::Closed gives a check that exists but isn't open. When closing, it has to be answered
    // just like no check at all.
    check->setIsOpened(shape != Shape::Closed);
    // An income sale is the starting point; the return shapes below replace both the check type
    // and the payment type, and the correction replaces the check type.
    check->setCheckType(1);
    check->setType(fiscal::PaymentTypeIncome);
    fiscal::CheckOperation bread = sold(position());
    switch (shape) {
    case Shape::None:
    case Shape::Closed:
    case Shape::Empty:
        // Closed and Empty share this exit, so the closed check has no positions either.
        return check;
    case Shape::Bread:
    case Shape::PaidInPart:
    case Shape::PaidInFull:
        break;
    case Shape::BreadWithDiscount:
        // 10.00 off a position of 100.00. It is set after sold(), so the rules don't see it when
        // the position is completed.
        bread.setDiscount(discount(false, 1000));
        break;
    case Shape::BreadWithCheckDiscount:
        // The cast holds because Shape::Correction alone makes a CorrectionCheck; every other
        // shape that gets this far is a fiscal::Check. The discount is 5.00 % of type 0.
        static_cast<fiscal::Check *>(check.data())->setCheckDiscount(discount(true, 500, 0));
        break;
    case Shape::TwoWithAlone:
        // The ordinary bread goes in first. The same variable then gets the other method and is
        // added as the second position by the common tail.
        check->addOperation(bread);
        bread.setMethod(METHOD_ALONE);
        break;
    case Shape::LastAlone:
        bread.setMethod(METHOD_ALONE);
        break;
    case Shape::Return:
        // Check type and payment type are changed together, so that the check is a return by
        // whichever of the two a rule looks at.
        check->setCheckType(2);
        check->setType(fiscal::PaymentTypeIncomeReturn);
        break;
    case Shape::ExpenseReturn:
        check->setCheckType(5);
        check->setType(fiscal::PaymentTypeExpenseReturn);
        break;
    case Shape::Correction:
        // The first type past the sale types, taken from the rules' own limit so that it moves
        // along with it.
        check->setCheckType(FscRegAdmission::LastSaleCheckType + 1);
        break;
    }
    // Common to all shapes that leave the switch by break; for TwoWithAlone this is already the
    // second position.
    check->addOperation(bread);
    // 30.00 of 100.00 leaves 70.00 due, the sum that the pay row "the rest" brings by card.
    if (shape == Shape::PaidInPart)
        check->addPayment(payment(CASH, 3000));
    // The card covers the whole 100.00, so nothing is due: a further payment is refused, while
    // closing with a sum of zero is admitted.
    if (shape == Shape::PaidInFull)
        check->addPayment(payment(CARD, 10000));
    return check;
}

// Makes a new check at every call, so nothing a rule does to a check can reach another row. State
// and flags are passed on as given, even where they don't suit the shape.
FscRegAdmission admission(Shape shape, quint8 state = REG, int stateFlags = SHIFT_OPEN)
{
    return FscRegAdmission(makeCheck(shape), state, stateFlags);
}

// Results are compared as text, so that a failed comparison shows the codes as two hexadecimal
// digits, padded with a zero: 7 becomes 0x07.
QString hex(quint8 code)
{
    return QStringLiteral("0x%1").arg(code, 2, 16, QLatin1Char('0'));
}

} // namespace

// Lets Shape travel as a test data column through addColumn and QFETCH. It has to stand outside
// the unnamed namespace and before the first such use.
Q_DECLARE_METATYPE(Shape)

class TestRegAdmission : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every row, not once per test function.
    void init();
    void cleanup();

    // Qt Test pairs a test with its rows by name: the function ending in _data has to be called
    // exactly like its test.
    void openCheck_data();
    void openCheck();
    void closeCheck_data();
    void closeCheck();
    void addPosition_data();
    void addPosition();
    void stornoPosition_data();
    void stornoPosition();
    void discounts_data();
    void discounts();
    void pay_data();
    void pay();
    void stornoPayment_data();
    void stornoPayment();

private:
    std::unique_ptr<EmulationFixture> m_fixture;
};

// Gives each row a fresh emulation. If the fixture isn't valid, QVERIFY fails here and Qt Test
// doesn't run the test body for that row.
void TestRegAdmission::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
}

// Takes the fixture down before the next init(). Otherwise make_unique would build the new one
// while the old one still existed.
void TestRegAdmission::cleanup()
{
    m_fixture.reset();
}

// The first failed test gives the answer here, unlike in closeCheck. Rows that break two rules pin
// the order: with an open check in the slot, a closed shift still answers NotInThisMode and type 0
// still answers WrongCheckType, so the open check is looked at last.
void TestRegAdmission::openCheck_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("stateFlags");
    QTest::addColumn<quint8>("checkType");
    QTest::addColumn<quint8>("expected");

    QTest::newRow("sale") << Shape::None << SHIFT_OPEN << quint8(1) << FrResult::Ok;
    // A check left in the slot is no obstacle once it is closed; only an open one gives CheckOpen.
    QTest::newRow("correction") << Shape::Closed << SHIFT_OPEN << quint8(7) << FrResult::Ok;
    QTest::newRow("shift closed") << Shape::None << 0 << quint8(1) << FrResult::NotInThisMode;
    QTest::newRow("shift closed before an open check")
            << Shape::Empty << 0 << quint8(1) << FrResult::NotInThisMode;
    // Types 0 and 10 stand on either side of the accepted ones, of which the rows use 1 and 7.
    QTest::newRow("type 0") << Shape::None << SHIFT_OPEN << quint8(0) << FrResult::WrongCheckType;
    QTest::newRow("type 10") << Shape::None << SHIFT_OPEN << quint8(10) << FrResult::WrongCheckType;
    QTest::newRow("wrong type before an open check")
            << Shape::Empty << SHIFT_OPEN << quint8(0) << FrResult::WrongCheckType;
    QTest::newRow("a check open") << Shape::Empty << SHIFT_OPEN << quint8(1) << FrResult::CheckOpen;
}

void TestRegAdmission::openCheck()
{
    QFETCH(Shape, shape);
    QFETCH(int, stateFlags);
    QFETCH(quint8, checkType);
    QFETCH(quint8, expected);

    // The state is REG in every row, so these rows say nothing about opening a check in another
    // sub-mode.
    QCOMPARE(hex(admission(shape, REG, stateFlags).canOpenCheck(checkType)), hex(expected));
}

void TestRegAdmission::closeCheck_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<quint8>("state");
    QTest::addColumn<quint8>("moneyType");
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<quint8>("expected");

    // A sum of zero means that the customer pays just what is due, here 100.00.
    QTest::newRow("what is due") << Shape::Bread << REG << CASH << qint64(0) << FrResult::Ok;
    // Cash may exceed the total: 150.00 is accepted for 100.00. The same sum by card is refused
    // further down.
    QTest::newRow("more in cash") << Shape::Bread << REG << CASH << qint64(15000) << FrResult::Ok;
    QTest::newRow("exactly by card")
            << Shape::Bread << REG << CARD << qint64(10000) << FrResult::Ok;
    QTest::newRow("paid in full, nothing more")
            << Shape::PaidInFull << PAYING << CASH << qint64(0) << FrResult::Ok;
    QTest::newRow("another sub-mode")
            << Shape::Bread << OTHER_SUB_MODE << CASH << qint64(0) << FrResult::NotInThisMode;
    QTest::newRow("no check") << Shape::None << REG << CASH << qint64(0) << FrResult::CheckClosed;
    QTest::newRow("closed check") << Shape::Closed << REG << CASH << qint64(0)
                                  << FrResult::CheckClosed;
    QTest::newRow("unknown money type")
            << Shape::Bread << REG << quint8(6) << qint64(0) << FrResult::WrongMoneyType;
    QTest::newRow("less than due")
            << Shape::Bread << REG << CASH << qint64(5000) << FrResult::PaymentsBelowTotal;
    QTest::newRow("more by card") << Shape::Bread << REG << CARD << qint64(15000)
                                  << FrResult::TotalOverflow;
    // The sum equals the total of 100.00 and is refused all the same: a return isn't closed with a
    // sum. canPay() does accept this amount for the same check.
    QTest::newRow("a return with a sum")
            << Shape::Return << REG << CASH << qint64(10000) << FrResult::TotalOverflow;
    // Zero stands for the whole sum due only while nothing has been paid. After 30.00 of 100.00 it
    // counts as nothing, and 70.00 is missing.
    QTest::newRow("nothing after a part payment")
            << Shape::PaidInPart << PAYING << CASH << qint64(0) << FrResult::PaymentsBelowTotal;
    QTest::newRow("no positions") << Shape::Empty << REG << CASH << qint64(0)
                                  << FrResult::CheckOpen;
    // Every failed test sets its code: the last one is the answer.
    QTest::newRow("no positions after an unknown money type")
            << Shape::Empty << REG << quint8(6) << qint64(0) << FrResult::CheckOpen;
    // 50.00 is also too little for the 200.00 due, so this row breaks two rules. The answer shows
    // that the position that must stay alone is tested after the sum.
    QTest::newRow("a position that must stay alone among others")
            << Shape::TwoWithAlone << REG << CASH << qint64(5000)
            << FrResult::MoreThanOneRegistration;
    QTest::newRow("a position that must stay alone, alone")
            << Shape::LastAlone << REG << CASH << qint64(0) << FrResult::Ok;
}

void TestRegAdmission::closeCheck()
{
    QFETCH(Shape, shape);
    QFETCH(quint8, state);
    QFETCH(quint8, moneyType);
    QFETCH(qint64, kopecks);
    QFETCH(quint8, expected);

    QCOMPARE(hex(admission(shape, state).canCloseCheck(moneyType, money(kopecks))), hex(expected));
}

// Section 0 and tax 0 are accepted in the rows that expect Ok, so the other rows leave them at 0
// and break one rule at a time.
void TestRegAdmission::addPosition_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<quint8>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<qint64>("thousandths");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("tax");
    QTest::addColumn<quint8>("expected");

    QTest::newRow("first") << Shape::Empty << REG << BREAD << qint64(10000) << qint64(1000) << 0
                           << 0 << FrResult::Ok;
    QTest::newRow("second") << Shape::Bread << REG << BREAD << qint64(10000) << qint64(1000) << 0
                            << 0 << FrResult::Ok;
    QTest::newRow("while paying") << Shape::PaidInPart << PAYING << BREAD << qint64(10000)
                                  << qint64(1000) << 0 << 0 << FrResult::NotInThisMode;
    QTest::newRow("no check") << Shape::None << REG << BREAD << qint64(10000) << qint64(1000) << 0
                              << 0 << FrResult::CheckClosed;
    QTest::newRow("behind one that must stay alone")
            << Shape::LastAlone << REG << BREAD << qint64(10000) << qint64(1000) << 0 << 0
            << FrResult::MoreThanOneRegistration;
    // A correction check takes a single position, whatever that position's method is.
    QTest::newRow("second in a correction")
            << Shape::Correction << REG << BREAD << qint64(10000) << qint64(1000) << 0 << 0
            << FrResult::MoreThanOneRegistration;
    QTest::newRow("no name") << Shape::Empty << REG << QString() << qint64(10000) << qint64(1000)
                             << 0 << 0 << FrResult::WrongProduct;
    QTest::newRow("no price") << Shape::Empty << REG << BREAD << qint64(0) << qint64(1000) << 0 << 0
                              << FrResult::WrongSum;
    QTest::newRow("no quantity") << Shape::Empty << REG << BREAD << qint64(10000) << qint64(0) << 0
                                 << 0 << FrResult::WrongQuantity;
    // 9,999,999,999.99 x 9,999,999.999 comes to about 10^17, so the product itself is refused
    // before any check total matters.
    QTest::newRow("cost beyond any check")
            << Shape::Empty << REG << BREAD << qint64(999999999999) << qint64(9999999999) << 0 << 0
            << FrResult::MultiplicationOverflow;
    QTest::newRow("unknown section") << Shape::Empty << REG << BREAD << qint64(10000)
                                     << qint64(1000) << 17 << 0 << FrResult::WrongSection;
    // Section 1 is given here so that the tax number is what fails.
    QTest::newRow("unknown tax") << Shape::Empty << REG << BREAD << qint64(10000) << qint64(1000)
                                 << 1 << 7 << FrResult::WrongTax;
    // 999,999,999.99 x 1000.000 is 999,999,999,990.00. With the 100.00 already in the check the
    // total is 1,000,000,000,090.00, which is too much, though the product alone isn't reported as
    // an overflow.
    QTest::newRow("total beyond the check's")
            << Shape::Bread << REG << BREAD << qint64(99999999999) << qint64(1000000) << 0 << 0
            << FrResult::TotalOverflow;
    // One piece fewer: 998,999,999,990.01 and the 100.00 in the check make 999,000,000,090.01,
    // which still fits. The limit lies between this row and the one before.
    QTest::newRow("total up to the check's") << Shape::Bread << REG << BREAD << qint64(99999999999)
                                             << qint64(999000) << 0 << 0 << FrResult::Ok;
}

void TestRegAdmission::addPosition()
{
    QFETCH(Shape, shape);
    QFETCH(quint8, state);
    QFETCH(QString, name);
    QFETCH(qint64, kopecks);
    QFETCH(qint64, thousandths);
    QFETCH(int, section);
    QFETCH(int, tax);
    QFETCH(quint8, expected);

    // Not const, because canAddPosition() writes the completed data into it.
    fiscal::CheckOperation added = position(name, kopecks, thousandths);
    added.setSection(section);
    added.setTaxNumber(tax);
    QCOMPARE(hex(admission(shape, state).canAddPosition(added)), hex(expected));
}

void TestRegAdmission::stornoPosition_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<quint8>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("thousandths");
    QTest::addColumn<quint8>("expected");

    QTest::newRow("all of it") << Shape::Bread << REG << BREAD << qint64(1000) << FrResult::Ok;
    QTest::newRow("part of it") << Shape::Bread << REG << BREAD << qint64(400) << FrResult::Ok;
    QTest::newRow("while paying") << Shape::PaidInPart << PAYING << BREAD << qint64(1000)
                                  << FrResult::NotInThisMode;
    QTest::newRow("no check") << Shape::None << REG << BREAD << qint64(1000)
                              << FrResult::CheckClosed;
    QTest::newRow("no positions") << Shape::Empty << REG << BREAD << qint64(1000)
                                  << FrResult::StornoImpossible;
    // The correction does hold this very bread; it is the kind of check that rules the storno out.
    QTest::newRow("correction") << Shape::Correction << REG << BREAD << qint64(1000)
                                << FrResult::StornoImpossible;
    QTest::newRow("no name") << Shape::Bread << REG << QString() << qint64(1000)
                             << FrResult::WrongProduct;
    QTest::newRow("not sold") << Shape::Bread << REG << QStringLiteral("Молоко") << qint64(1000)
                              << FrResult::NotSold;
    // 2.000 against the 1.000 sold.
    QTest::newRow("more than sold")
            << Shape::Bread << REG << BREAD << qint64(2000) << FrResult::StornoQuantityTooBig;
}

void TestRegAdmission::stornoPosition()
{
    QFETCH(Shape, shape);
    QFETCH(quint8, state);
    QFETCH(QString, name);
    QFETCH(qint64, thousandths);
    QFETCH(quint8, expected);

    // The price is 100.00 in every row, the same as that of the bread sold, so the rows tell
    // positions apart by name and quantity alone.
    fiscal::CheckOperation storno = position(name, 10000, thousandths);
    QCOMPARE(hex(admission(shape, state).canStornoPosition(storno)), hex(expected));
}

void TestRegAdmission::discounts_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<bool>("onCheck");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<quint8>("expected");

    // 99.98 % is the largest percentage that passes: the row with 9999, which is 99.99 %, is
    // refused. The same 9999 is refused for a position.
    QTest::newRow("check, percent")
            << Shape::Bread << true << true << qint64(9998) << 0 << FrResult::Ok;
    QTest::newRow("check, no check")
            << Shape::None << true << true << qint64(500) << 0 << FrResult::CheckClosed;
    QTest::newRow("check, no positions")
            << Shape::Empty << true << true << qint64(500) << 0 << FrResult::DiscountImpossible;
    QTest::newRow("check, correction") << Shape::Correction << true << true << qint64(500) << 0
                                       << FrResult::DiscountImpossible;
    // The first discount is a percentage and the second a sum; a second one is refused even when
    // its kind differs.
    QTest::newRow("check, twice") << Shape::BreadWithCheckDiscount << true << false << qint64(100)
                                  << 0 << FrResult::RepeatedDiscount;
    QTest::newRow("check, above the largest percentage")
            << Shape::Bread << true << true << qint64(9999) << 0 << FrResult::WrongDiscount;

    // A discount may take the whole 100.00 off the position. One kopeck more, 10001 below, is
    // refused.
    QTest::newRow("position, sum")
            << Shape::Bread << false << false << qint64(10000) << 1 << FrResult::Ok;
    QTest::newRow("position, no check")
            << Shape::None << false << true << qint64(500) << 1 << FrResult::CheckClosed;
    QTest::newRow("position, no positions")
            << Shape::Empty << false << true << qint64(500) << 1 << FrResult::DiscountImpossible;
    // Once the check has its discount, its positions can't get theirs any more, even one that has
    // none yet.
    QTest::newRow("position, after the check's") << Shape::BreadWithCheckDiscount << false << true
                                                 << qint64(500) << 1 << FrResult::RepeatedDiscount;
    QTest::newRow("position, twice") << Shape::BreadWithDiscount << false << false << qint64(100)
                                     << 1 << FrResult::RepeatedDiscount;
    QTest::newRow("position, above its total")
            << Shape::Bread << false << false << qint64(10001) << 1 << FrResult::WrongDiscount;
    QTest::newRow("position, above the largest percentage")
            << Shape::Bread << false << true << qint64(9999) << 1 << FrResult::WrongDiscount;
    // The table decides last, whatever the tests before it found.
    QTest::newRow("position, not in the table")
            << Shape::Bread << false << false << qint64(100) << 99 << FrResult::DiscountImpossible;
    // The same check and sum as in "position, twice"; the type 99 alone turns RepeatedDiscount
    // into DiscountImpossible.
    QTest::newRow("position, not in the table and twice")
            << Shape::BreadWithDiscount << false << false << qint64(100) << 99
            << FrResult::DiscountImpossible;
}

void TestRegAdmission::discounts()
{
    QFETCH(Shape, shape);
    QFETCH(bool, onCheck);
    QFETCH(bool, percent);
    QFETCH(qint64, value);
    QFETCH(int, type);
    QFETCH(quint8, expected);

    fiscal::CheckDiscount given = discount(percent, value, type);
    // One set of rules serves both kinds of discount; the onCheck column picks the method, and the
    // shapes and sums can be shared.
    const FscRegAdmission rules = admission(shape);
    const quint8 result
            = onCheck ? rules.canAddCheckDiscount(given) : rules.canAddPositionDiscount(given);
    QCOMPARE(hex(result), hex(expected));
}

// Cash beyond the total is admitted for a sale but not for a return, and a card may not go beyond
// the total in the sale row either. The refusal is PaymentsOverflow here, where closeCheck answers
// TotalOverflow for the same 150.00 by card.
void TestRegAdmission::pay_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<quint8>("state");
    QTest::addColumn<quint8>("moneyType");
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<quint8>("expected");

    QTest::newRow("part in cash") << Shape::Bread << REG << CASH << qint64(3000) << FrResult::Ok;
    QTest::newRow("beyond in cash") << Shape::Bread << REG << CASH << qint64(15000) << FrResult::Ok;
    QTest::newRow("the rest") << Shape::PaidInPart << PAYING << CARD << qint64(7000)
                              << FrResult::Ok;
    QTest::newRow("another sub-mode")
            << Shape::Bread << OTHER_SUB_MODE << CASH << qint64(100) << FrResult::NotInThisMode;
    QTest::newRow("no check") << Shape::None << REG << CASH << qint64(100) << FrResult::CheckClosed;
    // Without positions nothing is due, so even 1.00 is too much. canCloseCheck() answers
    // CheckOpen for such a check.
    QTest::newRow("no positions") << Shape::Empty << REG << CASH << qint64(100)
                                  << FrResult::PaymentsOverflow;
    QTest::newRow("paid in full") << Shape::PaidInFull << PAYING << CASH << qint64(100)
                                  << FrResult::PaymentsOverflow;
    QTest::newRow("beyond by card")
            << Shape::Bread << REG << CARD << qint64(15000) << FrResult::PaymentsOverflow;
    QTest::newRow("unknown money type")
            << Shape::Bread << REG << quint8(7) << qint64(100) << FrResult::WrongMoneyType;
    // One kopeck above the 100.00 of the return is already refused, although it is cash; the next
    // row shows that the exact sum passes.
    QTest::newRow("a return beyond in cash")
            << Shape::Return << REG << CASH << qint64(10001) << FrResult::PaymentsOverflow;
    QTest::newRow("a return in full in cash")
            << Shape::Return << REG << CASH << qint64(10000) << FrResult::Ok;
    QTest::newRow("an expense return beyond in cash")
            << Shape::ExpenseReturn << REG << CASH << qint64(10001) << FrResult::PaymentsOverflow;
}

void TestRegAdmission::pay()
{
    QFETCH(Shape, shape);
    QFETCH(quint8, state);
    QFETCH(quint8, moneyType);
    QFETCH(qint64, kopecks);
    QFETCH(quint8, expected);

    QCOMPARE(hex(admission(shape, state).canPay(payment(moneyType, kopecks))), hex(expected));
}

// Taking a payment back needs the PAYING state, and the sum is held against what was paid with
// that same money type, not against all payments together.
void TestRegAdmission::stornoPayment_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<quint8>("state");
    QTest::addColumn<quint8>("moneyType");
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<quint8>("expected");

    QTest::newRow("part of it") << Shape::PaidInPart << PAYING << CASH << qint64(2000)
                                << FrResult::Ok;
    QTest::newRow("all of it") << Shape::PaidInPart << PAYING << CASH << qint64(3000)
                               << FrResult::Ok;
    // Refused for the state even though the sum is zero.
    QTest::newRow("before a payment")
            << Shape::Bread << REG << CASH << qint64(0) << FrResult::NotInThisMode;
    QTest::newRow("no check") << Shape::None << PAYING << CASH << qint64(100)
                              << FrResult::CheckClosed;
    QTest::newRow("unknown money type")
            << Shape::PaidInPart << PAYING << quint8(7) << qint64(100) << FrResult::WrongMoneyType;
    // 30.01 against the 30.00 paid: one kopeck past the row "all of it".
    QTest::newRow("more than paid")
            << Shape::PaidInPart << PAYING << CASH << qint64(3001) << FrResult::StornoSumTooBig;
    // 30.00 was paid in cash and nothing by card, so not even 1.00 can be taken back by card.
    QTest::newRow("a money type not paid with")
            << Shape::PaidInPart << PAYING << CARD << qint64(100) << FrResult::StornoSumTooBig;
}

void TestRegAdmission::stornoPayment()
{
    QFETCH(Shape, shape);
    QFETCH(quint8, state);
    QFETCH(quint8, moneyType);
    QFETCH(qint64, kopecks);
    QFETCH(quint8, expected);

    QCOMPARE(hex(admission(shape, state).canStornoPayment(payment(moneyType, kopecks))),
             hex(expected));
}

// Makes a main() without a graphical application, so the test needs no display. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRegAdmission)
#include "tst_regadmission.moc"
