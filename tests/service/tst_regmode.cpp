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
#include "zunderclient/cashier.h"
#include "vornframe/frprotocol.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace rc = RegisterCommands;

namespace {

constexpr quint8 REG = 0x10;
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

Step ok(quint8 code, const QByteArray &params, quint8 state = REG)
{
    return {code, params, 0, state};
}

Step fails(quint8 code, const QByteArray &params, quint8 result, quint8 state = REG)
{
    return {code, params, result, state};
}

Step open(quint8 checkType = 1)
{
    return ok(0x92, rc::openCheck(checkType));
}

// Bread at 100.00: the position most sequences sell.
const QString BREAD = QStringLiteral("Хлеб");
QByteArray bread(quint64 thousandths = 1000, quint8 flags = 0)
{
    return rc::position(BREAD, 10000, thousandths, flags);
}

Step sellBread()
{
    return ok(0xE6, bread());
}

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
    return property ? property->value().toString() : QString();
}

fiscal::PFiscalDocProperty propertyOf(const QList<fiscal::PFiscalDocProperty> &properties,
                                      quint16 tag)
{
    for (const fiscal::PFiscalDocProperty &property : properties) {
        if (fiscal::tagNumber(property->tag()) == tag)
            return property;
    }
    return fiscal::PFiscalDocProperty();
}

using Codes = QSet<int>;

const Codes COMMON = {0x3C, 0x3F, 0x45, 0x4B, 0x4C, 0x4D, 0x58, 0x64,
                      0x75, 0x91, 0x95, 0x9D, 0xA5, 0xD1, 0xD2, 0xDE};

// The mode's admission of codes, which the executor keeps to itself.
class AdmissionProbe : public FscRegModeExecutor
{
public:
    AdmissionProbe()
        : FscRegModeExecutor(nullptr, nullptr)
    { }
    using FscRegModeExecutor::isModeCmd;
};

using Payments = QList<QPair<int, qint64>>;

Payments paymentsOf(const fiscal::BaseCheck &check)
{
    Payments payments;
    for (const fiscal::CheckPayment &payment : check.payments())
        payments << qMakePair(int(payment.moneyType()), payment.sum().value());
    return payments;
}

QVariantMap fullMap(const fiscal::PBaseCheck &check)
{
    return check ? check->toMap(false, true) : QVariantMap();
}

} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Codes)

class TestRegMode : public QObject
{
    Q_OBJECT

private slots:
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

    void textLinesBelongToOpenCheck();
    void textLinesOfCheckAreBounded_data();
    void textLinesOfCheckAreBounded();

    void modeExitWaitsForPayment();
    void currentCheckIsCopy();

private:
    core::FrTask run(quint8 code, const QByteArray &params);
    void runSteps(const Steps &steps);

    std::unique_ptr<EmulationFixture> m_fixture;
    VornPrinterProxy m_printer;
    VornRelaydProxy m_relayd;
    std::unique_ptr<QSignalSpy> m_handedOn;
    core::Cashier m_cashier;
};

void TestRegMode::initTestCase()
{
    frprint::TextPrinterDocument::registerMetaType();
    qRegisterMetaType<fiscal::PBaseCheck>("fiscal::PBaseCheck");
    m_cashier.setNumber(1);
    m_cashier.setName(QStringLiteral("Иванова"));
    m_cashier.setInn(QStringLiteral("770123456789"));
}

void TestRegMode::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
    EmulationFixture::setState(REG);
    // No check is left over from an earlier test.
    run(0x59, QByteArray());
    m_handedOn = std::make_unique<QSignalSpy>(&m_relayd, &VornRelaydProxy::registreCheck);
}

void TestRegMode::cleanup()
{
    EmulationFixture::setState(REG);
    run(0x59, QByteArray());
    m_handedOn.reset();
    m_fixture.reset();
}

core::FrTask TestRegMode::run(quint8 code, const QByteArray &params)
{
    core::FrTask task(1, core::FrTask::DefaultFlags, core::FrCmd(code, rc::decode(code, params)));
    const QSharedPointer<FscBaseModeExecutor> executor
            = FscModeSwitch::createExecutor(&m_printer, &m_relayd);
    executor->setCashier(m_cashier);
    executor->execute(task);
    return task;
}

void TestRegMode::runSteps(const Steps &steps)
{
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        const core::FrTask task = run(step.code, step.params);
        QVERIFY(task.cmd().isReady());
        QCOMPARE(describe(i, step, task.cmd().result(), EmulationFixture::state()),
                 describe(i, step, step.result, step.state));
        QCOMPARE(task.state(), step.result == 0 ? FrTaskState::Done : FrTaskState::Failed);
    }
}

void TestRegMode::admission_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<bool>("checkOpen");
    QTest::addColumn<Codes>("ownCodes");

    const Codes always = {0x92, 0x9A, 0xBF, 0xEA, 0xEB};
    QTest::newRow("waiting for a check")
            << REG << false
            << always + Codes {0x43, 0x49, 0x4A, 0x4F, 0x59, 0x78, 0x99, 0xBA, 0xE6, 0xE7};
    QTest::newRow("filling a check")
            << REG << true
            << always + Codes {0x43, 0x49, 0x4A, 0x4F, 0x59, 0x78, 0x99, 0xBA, 0xE6, 0xE7, 0xE8};
    QTest::newRow("paying") << PAYING << true << always + Codes {0x4A, 0x59, 0x99, 0x9B};
    QTest::newRow("another sub-mode") << quint8(0x15) << true << always;
}

void TestRegMode::admission()
{
    QFETCH(quint8, state);
    QFETCH(bool, checkOpen);
    QFETCH(Codes, ownCodes);

    if (checkOpen)
        runSteps({open()});
    EmulationFixture::setState(state);
    const Codes admitted = COMMON + ownCodes;
    const AdmissionProbe probe;
    for (int code = 0; code <= 0xFF; ++code) {
        QVERIFY2(probe.isModeCmd(quint8(code)) == admitted.contains(code),
                 qPrintable(QStringLiteral("code 0x%1").arg(code, 2, 16, QLatin1Char('0'))));
    }
}

void TestRegMode::commandSequences_data()
{
    QTest::addColumn<Steps>("steps");

    QTest::newRow("sale closed in cash")
            << Steps {open(), sellBread(), ok(0x4A, rc::payment(1, 0))};
    QTest::newRow("opening twice") << Steps {open(), fails(0x92, rc::openCheck(1), 0x9B)};
    QTest::newRow("opening a type the register lacks")
            << Steps {fails(0x92, rc::openCheck(0), 0x6A), fails(0x92, rc::openCheck(10), 0x6A),
                      fails(0xE6, bread(), 0x9A)};
    QTest::newRow("checking an opening opens nothing")
            << Steps {ok(0x92, rc::openCheck(1, 0x01)), fails(0xE6, bread(), 0x9A)};
    QTest::newRow("checking an opening beside an open check")
            << Steps {open(), fails(0x92, rc::openCheck(1, 0x01), 0x9B)};

    QTest::newRow("closing without a check") << Steps {fails(0x4A, rc::payment(1, 0), 0x9A)};
    QTest::newRow("closing without positions")
            << Steps {open(), fails(0x4A, rc::payment(1, 0), 0x9B)};
    QTest::newRow("closing with an unknown money type")
            << Steps {open(), sellBread(), fails(0x4A, rc::payment(6, 0), 0x7E),
                      fails(0x4A, rc::payment(0, 10000), 0x7E), ok(0x4A, rc::payment(5, 0))};
    QTest::newRow("closing with less than due")
            << Steps {open(), sellBread(), fails(0x4A, rc::payment(1, 5000), 0x72),
                      ok(0x4A, rc::payment(1, 10000))};
    QTest::newRow("closing with more than due")
            << Steps {open(), sellBread(), fails(0x4A, rc::payment(2, 15000), 0x81),
                      ok(0x4A, rc::payment(1, 15000))};
    QTest::newRow("closing a return with a sum")
            << Steps {open(2), sellBread(), fails(0x4A, rc::payment(1, 10000), 0x81),
                      ok(0x4A, rc::payment(1, 0))};

    QTest::newRow("partial payments") << Steps {open(),
                                                sellBread(),
                                                ok(0x99, rc::payment(1, 3000), PAYING),
                                                ok(0x99, rc::payment(2, 2000), PAYING),
                                                fails(0xE6, bread(), 0x66, PAYING),
                                                fails(0x4A, rc::payment(1, 4000), 0x72, PAYING),
                                                ok(0x4A, rc::payment(1, 5000))};
    QTest::newRow("closing with nothing after a partial payment")
            << Steps {open(), sellBread(), ok(0x99, rc::payment(1, 3000), PAYING),
                      fails(0x4A, rc::payment(1, 0), 0x72, PAYING)};
    QTest::newRow("paying beyond the total in cash")
            << Steps {open(), sellBread(), ok(0x99, rc::payment(1, 15000), PAYING),
                      ok(0x4A, rc::payment(1, 0))};
    QTest::newRow("paying beyond the total by card")
            << Steps {open(), sellBread(), fails(0x99, rc::payment(2, 15000), 0x75),
                      ok(0x99, rc::payment(2, 10000), PAYING)};
    QTest::newRow("paying what is paid already")
            << Steps {open(), sellBread(), ok(0x99, rc::payment(2, 10000), PAYING),
                      fails(0x99, rc::payment(1, 100), 0x75, PAYING)};
    QTest::newRow("paying a return beyond the total in cash")
            << Steps {open(2), sellBread(), fails(0x99, rc::payment(1, 10001), 0x75),
                      ok(0x99, rc::payment(1, 10000), PAYING)};
    QTest::newRow("paying with an unknown money type")
            << Steps {open(), sellBread(), fails(0x99, rc::payment(7, 100), 0x7E)};
    QTest::newRow("paying without positions")
            << Steps {open(), fails(0x99, rc::payment(1, 100), 0x75)};
    QTest::newRow("paying without a check") << Steps {fails(0x99, rc::payment(1, 100), 0x9A)};
    QTest::newRow("checking a payment")
            << Steps {open(), sellBread(), fails(0x99, rc::payment(1, 100, 0x01), 0x66),
                      fails(0x4A, rc::payment(1, 5000), 0x72)};

    QTest::newRow("payment storno") << Steps {open(),
                                              sellBread(),
                                              ok(0x99, rc::payment(1, 5000), PAYING),
                                              ok(0x9B, rc::payment(1, 2000), PAYING),
                                              fails(0x9B, rc::payment(1, 4000), 0x70, PAYING),
                                              fails(0x9B, rc::payment(2, 100), 0x70, PAYING),
                                              fails(0x9B, rc::payment(1, 100, 0x01), 0x66, PAYING),
                                              fails(0x4A, rc::payment(1, 6000), 0x72, PAYING),
                                              ok(0x4A, rc::payment(1, 7000))};
    QTest::newRow("payment storno before a payment")
            << Steps {open(), sellBread(), fails(0x9B, rc::payment(1, 0), 0x66)};

    QTest::newRow("storno over the sold quantity")
            << Steps {open(),
                      sellBread(),
                      fails(0xE7, bread(2000), 0x41),
                      fails(0xE7, rc::position(QStringLiteral("Молоко"), 10000), 0x43),
                      fails(0xE7, rc::position(BREAD, 9000), 0x43),
                      ok(0xE7, bread(400)),
                      ok(0xE7, bread(600)),
                      fails(0x4A, rc::payment(1, 0), 0x9B)};
    QTest::newRow("storno without positions") << Steps {open(), fails(0xE7, bread(), 0x0C)};

    QTest::newRow("position tests") << Steps {open(),
                                              fails(0xE6, rc::position(QString(), 10000), 0x11),
                                              fails(0xE6, rc::position(BREAD, 0), 0x08),
                                              fails(0xE6, rc::position(BREAD, 10000, 0), 0x0A),
                                              fails(0xE6, withPositionTax(0, 17), 0x7D),
                                              fails(0xE6, withPositionTax(7, 1), 0xE0),
                                              fails(0x4A, rc::payment(1, 0), 0x9B)};
    QTest::newRow("position beyond what a check can sum")
            << Steps {open(),
                      fails(0xE6, rc::position(BREAD, 999999999999ULL, 9999999999ULL), 0x7F),
                      ok(0xE6, rc::position(BREAD, 99999999999ULL, 1000000)),
                      fails(0xE6, rc::position(BREAD, 100000), 0x81),
                      ok(0xE6, rc::position(BREAD, 999)),
                      ok(0x4A, rc::payment(1, 0))};
    QTest::newRow("correction check takes one position")
            << Steps {open(7),
                      sellBread(),
                      fails(0xE6, bread(), 0xCB),
                      fails(0xEA, rc::flagsOnly(), 0xCB),
                      fails(0xE7, bread(), 0x0C),
                      fails(0x43, rc::discount(0, true, 500), 0x10),
                      fails(0xBA, rc::discount(1, true, 500), 0x10),
                      ok(0x4A, rc::payment(1, 0))};
    QTest::newRow("position paid alone stays alone")
            << Steps {open(),
                      sellBread(),
                      sellBread(),
                      ok(0xE8, rc::tag(1214, QByteArray(1, 7))),
                      fails(0xE6, bread(), 0xCB),
                      fails(0xEA, rc::flagsOnly(), 0xCB),
                      fails(0x4A, rc::payment(1, 0), 0xCB)};

    QTest::newRow("check discount") << Steps {open(),
                                              fails(0x43, rc::discount(0, true, 1000), 0x10),
                                              sellBread(),
                                              fails(0x43, rc::discount(1, true, 1000), 0x10),
                                              fails(0x43, rc::discount(0, true, 9999), 0x7B),
                                              ok(0x43, rc::discount(0, true, 9998)),
                                              fails(0x43, rc::discount(0, false, 100), 0x0F),
                                              fails(0xBA, rc::discount(1, false, 100), 0x0F)};
    QTest::newRow("position discount") << Steps {open(),
                                                 sellBread(),
                                                 fails(0xBA, rc::discount(0, false, 1000), 0x10),
                                                 fails(0xBA, rc::discount(1, false, 10001), 0x7B),
                                                 fails(0xBA, rc::discount(1, true, 9999), 0x7B),
                                                 ok(0xBA, rc::discount(1, false, 10000)),
                                                 fails(0xBA, rc::discount(1, false, 100), 0x0F),
                                                 ok(0x43, rc::discount(0, true, 1000))};
    QTest::newRow("cancelling discounts, the check's first")
            << Steps {open(),
                      fails(0x78, rc::flagsOnly(), 0xB2),
                      sellBread(),
                      fails(0x78, rc::flagsOnly(), 0xB2),
                      ok(0xBA, rc::discount(1, true, 1000)),
                      ok(0x43, rc::discount(0, true, 500)),
                      ok(0x78, rc::flagsOnly()),
                      fails(0xBA, rc::discount(1, true, 1000), 0x0F),
                      ok(0x78, rc::flagsOnly()),
                      fails(0x78, rc::flagsOnly(), 0xB2),
                      ok(0xBA, rc::discount(1, true, 1000))};
    QTest::newRow("discounts after a payment")
            << Steps {open(),
                      sellBread(),
                      ok(0x99, rc::payment(1, 1000), PAYING),
                      fails(0x43, rc::discount(0, true, 500), 0x66, PAYING),
                      fails(0xBA, rc::discount(1, true, 500), 0x66, PAYING),
                      fails(0x78, rc::flagsOnly(), 0x66, PAYING)};
    QTest::newRow("discounts without a check") << Steps {
            fails(0x43, rc::discount(0, true, 500), 0x9A),
            fails(0xBA, rc::discount(1, true, 500), 0x9A), fails(0x78, rc::flagsOnly(), 0x9A)};

    QTest::newRow("cancelling a check under payment")
            << Steps {open(),
                      sellBread(),
                      ok(0x99, rc::payment(1, 5000), PAYING),
                      ok(0x59, QByteArray()),
                      fails(0x59, QByteArray(), 0x9A),
                      open()};
    QTest::newRow("cancelling without a check") << Steps {fails(0x59, QByteArray(), 0x9A)};

    QTest::newRow("reserved command") << Steps {fails(0xBF, QByteArray(), 0x66)};
    QTest::newRow("shift and cash commands only acknowledge")
            << Steps {ok(0x9A, rc::flagsOnly()),
                      ok(0x49, cash(1000)),
                      ok(0x4F, cash(1000)),
                      open(),
                      sellBread(),
                      ok(0x99, rc::payment(1, 1000), PAYING),
                      fails(0x49, cash(1000), 0x66, PAYING),
                      fails(0x4F, cash(1000), 0x66, PAYING),
                      ok(0x9A, rc::flagsOnly(), PAYING)};
    QTest::newRow("tag commands need an open check")
            << Steps {fails(0xE8, rc::tag(1008, "a@b.c"), 0x66), fails(0xEA, rc::flagsOnly(), 0x9A),
                      fails(0xEB, bread(), 0x9A)};
    QTest::newRow("tags refused while paying")
            << Steps {open(),
                      sellBread(),
                      ok(0x99, rc::payment(1, 1000), PAYING),
                      fails(0xE8, rc::tag(1008, "a@b.c"), 0x66, PAYING),
                      fails(0xEA, rc::flagsOnly(), 0x66, PAYING),
                      fails(0xEB, bread(), 0x66, PAYING)};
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

    QTest::newRow("nothing given pays the balance")
            << Steps {open(), ok(0xE6, bread(2000)), ok(0x4A, rc::payment(2, 0))}
            << Payments {{2, 20000}} << qint64(20000) << qint64(0);
    QTest::newRow("paid in full before closing with nothing")
            << Steps {open(), sellBread(), ok(0x99, rc::payment(2, 10000), PAYING),
                      ok(0x4A, rc::payment(1, 0))}
            << Payments {{2, 10000}} << qint64(10000) << qint64(0);
    QTest::newRow("cash beyond the total")
            << Steps {open(), sellBread(), ok(0x4A, rc::payment(1, 15000))} << Payments {{1, 15000}}
            << qint64(10000) << qint64(5000);
    QTest::newRow("partial payments joined by money type")
            << Steps {open(), sellBread(), ok(0x99, rc::payment(1, 3000), PAYING),
                      ok(0x99, rc::payment(2, 2000), PAYING), ok(0x4A, rc::payment(1, 5000))}
            << Payments {{1, 8000}, {2, 2000}} << qint64(10000) << qint64(0);
    QTest::newRow("payment taken back")
            << Steps {open(), sellBread(), ok(0x99, rc::payment(2, 4000), PAYING),
                      ok(0x9B, rc::payment(2, 4000), PAYING), ok(0x4A, rc::payment(1, 0))}
            << Payments {{1, 10000}} << qint64(10000) << qint64(0);
    QTest::newRow("storno and discounts") << Steps {open(),
                                                    ok(0xE6, bread(3000)),
                                                    ok(0xE7, bread(1000)),
                                                    ok(0xBA, rc::discount(1, false, 2000)),
                                                    ok(0x43, rc::discount(0, true, 1000)),
                                                    ok(0x4A, rc::payment(1, 0))}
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
    QVERIFY(!FscRegModeExecutor::currentCheck());
    const fiscal::PBaseCheck check = m_handedOn->at(0).at(0).value<fiscal::PBaseCheck>();
    QVERIFY(check);
    QCOMPARE(paymentsOf(*check), payments);
    QCOMPARE(check->operationsTotal().value(), total);
    QCOMPARE(check->change().value(), change);
    QCOMPARE(check->balance().value(), qint64(0));
    QCOMPARE(check->cashier(), m_cashier.name());
    QCOMPARE(check->cashierInn(), m_cashier.inn());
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
    QCOMPARE(run(0x92, rc::openCheck(quint8(checkType), 0x02)).cmd().result(), quint8(0));
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QVERIFY(check);
    QCOMPARE(bool(dynamic_cast<fiscal::CorrectionCheck *>(check.data())), correction);
    QCOMPARE(bool(dynamic_cast<fiscal::Check *>(check.data())), !correction);
    QCOMPARE(int(check->type()), paymentType);
    QCOMPARE(int(check->checkType()), checkType);
    QVERIFY(check->isOpened());
    QVERIFY(check->isPrintable());
    QCOMPARE(EmulationFixture::state(), REG);
}

void TestRegMode::paymentAnswersBalanceAndChange()
{
    runSteps({open(), ok(0xE6, bread(2500))});
    const core::FrTask first = run(0x99, rc::payment(1, 20000));
    qtkit::FixNumber balance;
    balance.setMap(first.cmd().resultData().value(QStringLiteral("balance")).toMap());
    QCOMPARE(balance.value(), qint64(5000));

    const core::FrTask second = run(0x99, rc::payment(1, 7000));
    qtkit::FixNumber change;
    change.setMap(second.cmd().resultData().value(QStringLiteral("change")).toMap());
    balance.setMap(second.cmd().resultData().value(QStringLiteral("balance")).toMap());
    QCOMPARE(balance.value(), qint64(0));
    QCOMPARE(change.value(), qint64(2000));

    const core::FrTask storno = run(0x9B, rc::payment(1, 7000));
    balance.setMap(storno.cmd().resultData().value(QStringLiteral("balance")).toMap());
    change.setMap(storno.cmd().resultData().value(QStringLiteral("change")).toMap());
    QCOMPARE(balance.value(), qint64(5000));
    QCOMPARE(change.value(), qint64(0));
}

void TestRegMode::moneyTypesFollowTable()
{
    runSteps({open(), sellBread(), ok(0x99, rc::payment(2, 1000), PAYING)});
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    QVERIFY(typeAndModes.setValue(1, core::FrTypeAndModes::FirstMoneyTypePolicy + 1, 0));
    QVERIFY(typeAndModes.save());
    runSteps({fails(0x99, rc::payment(2, 1000), 0x7E, PAYING),
              fails(0x9B, rc::payment(2, 1000), 0x7E, PAYING),
              fails(0x9B, rc::payment(7, 0), 0x7E, PAYING), ok(0x99, rc::payment(1, 1000), PAYING),
              ok(0x9B, rc::payment(1, 1000), PAYING)});
}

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
    QTest::newRow("section taxed beyond the six taxes")
            << 2 << 0 << 7 << 0xE0 << 0 << QString() << 0 << 0;
    QTest::newRow("section the table lacks") << 17 << 1 << 2 << 0x7D << 0 << QString() << 0 << 0;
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

    core::FrSectionsTable sections;
    sections.load();
    QVERIFY(sections.setValue(1, core::FrSectionsTable::Tax, 6));
    QVERIFY(sections.setValue(2, core::FrSectionsTable::Name, QStringLiteral("Молочный")));
    QVERIFY(sections.setValue(2, core::FrSectionsTable::Tax, sectionTax));
    QVERIFY(sections.save());

    runSteps({open()});
    QCOMPARE(int(run(0xE6, withPositionTax(quint8(tax), quint8(section))).cmd().result()), result);
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    if (result != 0) {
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
    runSteps({open(), sellBread(), ok(0xBA, rc::discount(1, true, 1000))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    const fiscal::CheckDiscount discount = check->operations().last().discount();
    QCOMPARE(discount.name(), QStringLiteral("НАЦЕНКА"));
    QVERIFY(!discount.isDiscount());
    QCOMPARE(check->operationsTotal().value(), qint64(11000));
}

void TestRegMode::checkOnlyChangesNothing_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("result");

    QTest::newRow("open beside the open check") << quint8(0x92) << rc::openCheck(1, 1) << 0x9B;
    QTest::newRow("position") << quint8(0xE6) << bread(1000, 1) << 0;
    QTest::newRow("position refused") << quint8(0xE6) << rc::position(BREAD, 0, 1000, 1) << 0x08;
    QTest::newRow("storno") << quint8(0xE7) << bread(1000, 1) << 0;
    QTest::newRow("check discount") << quint8(0x43) << rc::discount(0, true, 500, 1) << 0;
    QTest::newRow("position discount") << quint8(0xBA) << rc::discount(1, true, 500, 1) << 0;
    QTest::newRow("tag block") << quint8(0xEA) << rc::flagsOnly(1) << 0;
    QTest::newRow("position with tags") << quint8(0xEB) << bread(1000, 1) << 0;
    QTest::newRow("close") << quint8(0x4A) << rc::payment(1, 0, 1) << 0;
    QTest::newRow("close refused") << quint8(0x4A) << rc::payment(1, 100, 1) << 0x72;
}

void TestRegMode::checkOnlyChangesNothing()
{
    QFETCH(quint8, code);
    QFETCH(QByteArray, params);
    QFETCH(int, result);

    runSteps({open(), sellBread(), ok(0xE8, rc::tag(1008, "a@b.c"))});
    const QVariantMap before = fullMap(FscRegModeExecutor::currentCheck());
    QCOMPARE(int(run(code, params).cmd().result()), result);
    QCOMPARE(fullMap(FscRegModeExecutor::currentCheck()), before);
    QCOMPARE(EmulationFixture::state(), REG);
    QCOMPARE(m_handedOn->count(), 0);
    // No tag block was opened either: a tag still goes to the check at once.
    runSteps({ok(0xE8, rc::tag(1008, "b@c.d"))});
    QCOMPARE(text(propertyOf(FscRegModeExecutor::currentCheck()->properties(), 1008)),
             QStringLiteral("b@c.d"));
}

void TestRegMode::withoutBusOutletCheckStaysOpen()
{
    runSteps({open(), sellBread()});
    core::FrTask task(1, core::FrTask::DefaultFlags,
                      core::FrCmd(0x4A, rc::decode(0x4A, rc::payment(1, 0))));
    FscRegModeExecutor(&m_printer, nullptr).execute(task);
    QCOMPARE(task.state(), FrTaskState::Failed);
    QVERIFY(FscRegModeExecutor::isCheckOpened());
    QVERIFY(FscRegModeExecutor::currentCheck()->payments().isEmpty());
    runSteps({ok(0x4A, rc::payment(1, 0))});
    QCOMPARE(m_handedOn->count(), 1);
}

void TestRegMode::tagOutsideBlockGoesToCheckOrPosition()
{
    runSteps({open(), ok(0xE8, rc::tag(1008, "a@b.c")), sellBread(), ok(0xE8, rc::tag(1197, "kg")),
              ok(0xE8, rc::tag(1192, "extra"))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QCOMPARE(text(propertyOf(check->properties(), 1008)), QStringLiteral("a@b.c"));
    QCOMPARE(text(propertyOf(check->properties(), 1192)), QStringLiteral("extra"));
    QVERIFY(!propertyOf(check->properties(), 1197));
    QCOMPARE(text(propertyOf(check->operations().first().properties(), 1197)),
             QStringLiteral("kg"));
}

void TestRegMode::tagInsideBlockWaitsForItsPosition()
{
    runSteps({open(), sellBread(), ok(0xEA, rc::flagsOnly()), ok(0xE8, rc::tag(1197, "kg")),
              ok(0xE8, rc::tag(1214, QByteArray(1, 1)))});
    fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QVERIFY(check->operations().first().properties().isEmpty());
    QCOMPARE(check->operations().first().method(), fiscal::CheckOperation::DefaultMethod);

    runSteps({ok(0xEB, rc::position(QStringLiteral("Сахар"), 5000, 2000))});
    check = FscRegModeExecutor::currentCheck();
    QCOMPARE(check->operations().size(), 2);
    QVERIFY(check->operations().first().properties().isEmpty());
    const fiscal::CheckOperation sugar = check->operations().last();
    QCOMPARE(sugar.itemName(), QStringLiteral("Сахар"));
    QCOMPARE(text(propertyOf(sugar.properties(), 1197)), QStringLiteral("kg"));
    QCOMPARE(int(sugar.method()), 1);
    QCOMPARE(sugar.section(), 1);

    // The block is over: the next tag is the check's.
    runSteps({ok(0xE8, rc::tag(1008, "a@b.c"))});
    QCOMPARE(text(propertyOf(FscRegModeExecutor::currentCheck()->properties(), 1008)),
             QStringLiteral("a@b.c"));
}

void TestRegMode::positionEndsBlockWithoutItsTags()
{
    runSteps({open(), ok(0xEA, rc::flagsOnly()), ok(0xE8, rc::tag(1197, "kg")),
              ok(0xE8, rc::tag(1008, "a@b.c")), sellBread(), ok(0xE8, rc::tag(1192, "x"))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QVERIFY(check->operations().first().properties().isEmpty());
    QVERIFY(!propertyOf(check->properties(), 1008));
    QCOMPARE(text(propertyOf(check->properties(), 1192)), QStringLiteral("x"));
}

void TestRegMode::stornoKeepsBlockOpen()
{
    runSteps({open(), sellBread(), ok(0xEA, rc::flagsOnly()), ok(0xE8, rc::tag(1197, "kg")),
              ok(0xE7, bread()), ok(0xE8, rc::tag(1212, QByteArray(1, 1))),
              ok(0xEB, rc::position(QStringLiteral("Сахар"), 5000))});
    const fiscal::CheckOperation sugar = FscRegModeExecutor::currentCheck()->operations().last();
    QVERIFY(!propertyOf(sugar.properties(), 1197));
    QVERIFY(propertyOf(sugar.properties(), 1212));
}

void TestRegMode::checkingBlockPositionKeepsTags()
{
    runSteps({open(), ok(0xEA, rc::flagsOnly()), ok(0xE8, rc::tag(1197, "kg")),
              ok(0xEB, bread(1000, 0x01)), ok(0xE8, rc::tag(1008, "a@b.c"))});
    fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QVERIFY(!check->hasOperations());
    QVERIFY(check->properties().isEmpty());

    runSteps({ok(0xEB, bread())});
    check = FscRegModeExecutor::currentCheck();
    QCOMPARE(text(propertyOf(check->operations().first().properties(), 1197)),
             QStringLiteral("kg"));
    QVERIFY(check->properties().isEmpty());
}

void TestRegMode::blockOfCancelledCheckHoldsNothingBack()
{
    // The client sends the check's tags first, as soon as the check is open.
    runSteps({open(), sellBread(), ok(0xEA, rc::flagsOnly()), ok(0x59, QByteArray()), open(),
              ok(0xE8, rc::tag(1008, "a@b.c")), sellBread(), ok(0x4A, rc::payment(1, 0))});
    const fiscal::PBaseCheck check = m_handedOn->at(0).at(0).value<fiscal::PBaseCheck>();
    QCOMPARE(text(propertyOf(check->properties(), 1008)), QStringLiteral("a@b.c"));
}

void TestRegMode::badFragmentDropsCollectedOnes()
{
    const QByteArray block = rc::tlv(1008, "a@b.c");
    runSteps({open(), ok(0xE8, rc::fragment(2, 0, block.left(3))),
              fails(0xE8, rc::fragment(0, 0, block), 0x13),
              fails(0xE8, rc::fragment(2, 1, block.mid(3)), 0x13),
              ok(0xE8, rc::fragment(2, 0, block.left(3))),
              ok(0xE8, rc::fragment(2, 1, block.mid(3)))});
    QCOMPARE(text(propertyOf(FscRegModeExecutor::currentCheck()->properties(), 1008)),
             QStringLiteral("a@b.c"));
}

void TestRegMode::refusedTagIsWrongFormat()
{
    // A position's tag with no position, a correction's tag on a sale, a tag whose value
    // does not fit it.
    runSteps({open(), fails(0xE8, rc::tag(1197, "kg"), 0x13),
              fails(0xE8, rc::tag(1173, QByteArray(1, 0)), 0x13),
              fails(0xE8, rc::tag(1008, QByteArray(65, 'a')), 0x13), ok(0xE8, rc::tag(1008, "a"))});
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    QCOMPARE(check->properties().size(), 1);
}

void TestRegMode::tagBlockIsBounded()
{
    runSteps({open(), ok(0xEA, rc::flagsOnly())});
    // Tags of a block wait for its position; a client cannot make them wait without end.
    const QByteArray value(4000, 'x');
    quint16 tag = 30000;
    core::FrCmd::Result result = 0;
    for (int sent = 0; sent < 1000 && result == 0; ++sent)
        result = run(0xE8, rc::tag(tag++, value)).cmd().result();
    QCOMPARE(int(result), 0xDC);
    QVERIFY(FscRegModeExecutor::isCheckOpened());
    // The position takes the block; the buffer is free again.
    runSteps({ok(0xEB, bread()), ok(0xEA, rc::flagsOnly()), ok(0xE8, rc::tag(tag, value))});
}

void TestRegMode::textLinesBelongToOpenCheck()
{
    QSignalSpy printed(&m_printer, &VornPrinterProxy::sendDoc);
    EmulationFixture::publishPrinterState(0);
    runSteps({open(), ok(0x4C, QByteArray("line one")), ok(0x75, QByteArray()),
              ok(0x4C, QByteArray("line two"))});
    QCOMPARE(printed.count(), 0);
    QCOMPARE(FscRegModeExecutor::currentCheck()->printableStrings(),
             QStringList({QStringLiteral("line one"), QStringLiteral("line two")}));

    // Without a check the line goes to the printer.
    runSteps({ok(0x59, QByteArray()), ok(0x4C, QByteArray("alone")), ok(0x75, QByteArray())});
    QCOMPARE(printed.count(), 2);
}

void TestRegMode::textLinesOfCheckAreBounded_data()
{
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<int>("linesTaken");
    QTest::addColumn<bool>("emptyLineTaken");

    QTest::newRow("many short lines") << 10 << 1000 << false;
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
        QCOMPARE(run(0x4C, line).cmd().result(), quint8(0));
    runSteps({fails(0x4C, line, 0x3F),
              emptyLineTaken ? ok(0x4C, QByteArray()) : fails(0x4C, QByteArray(), 0x3F)});
    QCOMPARE(FscRegModeExecutor::currentCheck()->printableStrings().size(),
             linesTaken + (emptyLineTaken ? 1 : 0));
    // The check itself goes on.
    runSteps({sellBread(), ok(0x4A, rc::payment(1, 0))});
}

void TestRegMode::modeExitWaitsForPayment()
{
    runSteps({open(), sellBread(), ok(0x99, rc::payment(1, 1000), PAYING)});
    for (quint8 state : {quint8(0x14), quint8(0x15), quint8(0x16)}) {
        EmulationFixture::setState(state);
        QVERIFY(!FscRegModeExecutor(&m_printer, &m_relayd).canExitMode());
    }
    EmulationFixture::setState(PAYING);
    runSteps({ok(0x4A, rc::payment(1, 9000))});
    QVERIFY(FscRegModeExecutor(&m_printer, &m_relayd).canExitMode());
    QCOMPARE(int(FscModeSwitch::exitMode(&m_printer, &m_relayd)), 0);
}

void TestRegMode::currentCheckIsCopy()
{
    QVERIFY(!FscRegModeExecutor::currentCheck());
    runSteps({open(), sellBread()});
    fiscal::PBaseCheck copy = FscRegModeExecutor::currentCheck();
    copy->addPayment(fiscal::CheckPayment(fiscal::MoneyTypeCash, copy->balance()));
    copy->setIsOpened(false);
    QVERIFY(FscRegModeExecutor::isCheckOpened());
    QVERIFY(FscRegModeExecutor::currentCheck()->payments().isEmpty());
}

QTEST_GUILESS_MAIN(TestRegMode)
#include "tst_regmode.moc"
