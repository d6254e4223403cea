// The cash page's cash totals: the cash in the drawer (0x4D) and the shift totals (0x58),
// asked for once when the cash tab is first shown with the link up and again with
// "Обновить", in whatever mode the register is in.

#include "cashpagerig.h"

#include "support/logcapture.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/ventrixtestroot.h"

#include "protocol/protocoltimings.h"
#include "settings/frcfgsettings.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QtTest>

using namespace cashtest;

namespace {

using Codes = QList<quint8>;

const QByteArray Drawer = QByteArray::fromHex("4d000000001234"
                                              "56");
const QByteArray Shift = QByteArray::fromHex("5500"
                                             "00000000001000"
                                             "00000000000250");
const QByteArray LaterShift = QByteArray::fromHex("5500"
                                                  "00000000002000"
                                                  "00000000000250");

} // namespace

class TestCashTotals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void cashTabAsksOnceWithTheLinkUp();
    void refusedRequestIsReported();
    void unansweredRequestEndsWithinTheBound();
};

void TestCashTotals::init()
{
    // What is looked at in the log here are debug lines: asked for, as a person would.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    QVERIFY(startTest(true));
}

void TestCashTotals::cleanup()
{
    endTest();
}

void TestCashTotals::answers_data()
{
    QTest::addColumn<QByteArray>("drawer");
    QTest::addColumn<QByteArray>("shift");
    QTest::addColumn<QString>("drawerText");
    QTest::addColumn<QString>("salesText");
    QTest::addColumn<QString>("purchasesText");
    QTest::addColumn<QStringList>("logged");

    const QString drawerError = QStringLiteral("ERROR_GET_MONEY_RESULT");
    const QString shiftError = QStringLiteral("ERROR_GET_CYCLE_MONEY_RESULT");

    QTest::newRow("amounts") << QByteArray::fromHex("4d000000009876"
                                                    "54")
                             << QByteArray::fromHex("5500"
                                                    "00000000123400"
                                                    "00000000000001")
                             << "9876.54"
                             << "1234.00"
                             << "0.01" << QStringList();
    QTest::newRow("nothing yet") << QByteArray::fromHex("4d00000000000000")
                                 << QByteArray::fromHex("5500"
                                                        "00000000000000"
                                                        "00000000000000")
                                 << "0.00"
                                 << "0.00"
                                 << "0.00" << QStringList();
    // Refused answers leave what the fields showed.
    QTest::newRow("a bare result for the shift")
            << QByteArray::fromHex("4d00000000000100") << QByteArray::fromHex("5500") << "1.00"
            << "10.00"
            << "2.50" << QStringList {shiftError + QStringLiteral(" \"5500\"")};
    QTest::newRow("one byte too many for the drawer")
            << QByteArray::fromHex("4d0000000000010000") << Shift << "1234.56"
            << "10.00"
            << "2.50" << QStringList {drawerError + QStringLiteral(" \"4d0000000000010000\"")};
    QTest::newRow("one byte too few for the shift") << Drawer
                                                    << QByteArray::fromHex("5500"
                                                                           "00000000001000"
                                                                           "000000000002")
                                                    << "1234.56"
                                                    << "10.00"
                                                    << "2.50" << QStringList {shiftError};
    QTest::newRow("a result that is no success") << Drawer
                                                 << QByteArray::fromHex("5501"
                                                                        "00000000001000"
                                                                        "00000000000250")
                                                 << "1234.56"
                                                 << "10.00"
                                                 << "2.50" << QStringList {shiftError};
    QTest::newRow("another marker") << QByteArray::fromHex("5500000000000100") << Shift << "1234.56"
                                    << "10.00"
                                    << "2.50" << QStringList {drawerError};
    QTest::newRow("no decimal digits") << QByteArray::fromHex("4d0000000000a100")
                                       << QByteArray::fromHex("5500"
                                                              "0000000000f000"
                                                              "00000000000250")
                                       << "1234.56"
                                       << "10.00"
                                       << "2.50" << QStringList {drawerError, shiftError};
}

void TestCashTotals::answers()
{
    QFETCH(QByteArray, drawer);
    QFETCH(QByteArray, shift);
    QFETCH(QString, drawerText);
    QFETCH(QString, salesText);
    QFETCH(QString, purchasesText);
    QFETCH(QStringList, logged);

    // The first showing of the tab brings the amounts of Drawer and Shift.
    reg().answerOnce(FrCommand::CashInDrawer, Drawer);
    reg().answerOnce(FrCommand::ShiftTotals, Shift);
    CashPageRig rig;
    auto *drawerField = rig.widget<QLineEdit>("leKKTCurrentMoney");
    auto *salesField = rig.widget<QLineEdit>("leKktCycleSumm1");
    auto *purchasesField = rig.widget<QLineEdit>("leKktCycleSumm2");
    rig.showTab("tabInOutMoney");
    QTRY_COMPARE(purchasesField->text(), QStringLiteral("2.50"));
    QCOMPARE(drawerField->text(), QStringLiteral("1234.56"));
    QCOMPARE(salesField->text(), QStringLiteral("10.00"));

    reg().answer(FrCommand::CashInDrawer, drawer);
    reg().answer(FrCommand::ShiftTotals, shift);
    reg().forget();
    LogCapture log;
    rig.click("pbKKTMoneyRequest");
    // The one box follows the other: the drawer's answer closes the second.
    QCOMPARE(rig.waitText(), QStringLiteral("Запрос информации о сумме за смену"));
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::CashInDrawer, FrCommand::ShiftTotals}));
    QTRY_VERIFY(drawerField->text() == drawerText && salesField->text() == salesText
                && purchasesField->text() == purchasesText);
    for (const QString &line : logged)
        QTRY_VERIFY2(log.contains(line), qPrintable(line));
    // Both answers are in once the register has been asked something after them.
    reg().answer(FrCommand::CashInDrawer, Drawer);
    reg().answer(FrCommand::ShiftTotals, LaterShift);
    rig.click("pbKKTMoneyRequest");
    QTRY_COMPARE(drawerField->text(), QStringLiteral("1234.56"));
    // The shift's answer too, so that no request of this row is still on its way when the
    // next row connects again.
    QTRY_COMPARE(salesField->text(), QStringLiteral("20.00"));
    QCOMPARE(log.count(QStringLiteral("ERROR_GET_MONEY_RESULT")),
             logged.filter(QStringLiteral("ERROR_GET_MONEY_RESULT")).size());
    QTRY_COMPARE(rig.waitText(), QString());
    QCOMPARE(prompts().count(), 0);
}

void TestCashTotals::cashTabAsksOnceWithTheLinkUp()
{
    reg().stop();
    QTRY_VERIFY(!reg().isConnected());
    reg().answer(FrCommand::CashInDrawer, Drawer);
    reg().answer(FrCommand::ShiftTotals, Shift);
    CashPageRig rig;
    // Link down: the tab asks nothing, and leaves its question for later.
    rig.showTab("tabInOutMoney");
    QVERIFY(reg().codes().isEmpty());
    QCOMPARE(rig.waitTexts(), QStringList());

    QVERIFY(reg().connectLink());
    reg().forget();
    rig.showTab("tabPayment");
    rig.showTab("tabInOutMoney");
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::CashInDrawer, FrCommand::ShiftTotals}));
    QCOMPARE(rig.waitTexts(), (QStringList {QStringLiteral("Запрос информации о наличных"),
                                            QStringLiteral("Запрос информации о сумме за смену")}));
    QTRY_COMPARE(rig.widget<QLineEdit>("leKktCycleSumm2")->text(), QStringLiteral("2.50"));
    QCOMPARE(rig.waitText(), QString());

    // Once only: showing the tab again asks nothing; the button always asks.
    reg().forget();
    rig.showTab("tabPayment");
    rig.showTab("tabInOutMoney");
    QTest::qWait(100);
    QVERIFY(reg().codes().isEmpty());
    rig.click("pbKKTMoneyRequest");
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::CashInDrawer, FrCommand::ShiftTotals}));
    // Without a mode change: no clearing, no state request.
    QCOMPARE(reg().clearRequests(), 0);
}

void TestCashTotals::refusedRequestIsReported()
{
    reg().refuseOnce(FrCommand::CashInDrawer, 0x01);
    CashPageRig rig;
    rig.showTab("tabInOutMoney");
    QTRY_COMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().text, frErrorText(0x01));
    QCOMPARE(prompts().last().title, QStringLiteral("Внмиание!"));
    // The error closes the box it came with; the buffer is cleared.
    QTRY_COMPARE(reg().clearRequests(), 1);
    QCOMPARE(rig.waitText(), QString());
    QCOMPARE(rig.widget<QLineEdit>("leKKTCurrentMoney")->text(), QString());
}

// The register takes the request and never gives its result: the wait box ends within the
// program's bound for an answer, which the test shortens to sit it out, and the user may
// connect again.
void TestCashTotals::unansweredRequestEndsWithinTheBound()
{
    reg().stop();
    QTRY_VERIFY(!reg().isConnected());
    ProtocolTimings timings;
    timings.noAnswerMs = 1000;
    ProtocolTimings::setCurrent(timings);
    const auto restore = qScopeGuard([] { ProtocolTimings::setCurrent(ProtocolTimings()); });
    QVERIFY(reg().connectLink());
    reg().hold(FrCommand::CashInDrawer);
    CashPageRig rig;
    rig.showTab("tabInOutMoney");
    QTRY_COMPARE(reg().codes(), Codes {FrCommand::CashInDrawer});
    QCOMPARE(rig.waitText(), QStringLiteral("Запрос информации о сумме за смену"));

    const QString noAnswer = QStringLiteral(
            "No link to the register (localhost:3333): the register does not answer");
    QTRY_COMPARE_WITH_TIMEOUT(rig.waitText(), QString(), 30000);
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().icon, QMessageBox::Warning);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text, noAnswer);
    QVERIFY(!reg().isStarted());

    // The register is back; the page offers the link with the reason it went.
    reg().hold(FrCommand::CashInDrawer, false);
    reg().answer(FrCommand::CashInDrawer, Drawer);
    reg().answer(FrCommand::ShiftTotals, Shift);
    prompts().answerNext(QMessageBox::Yes);
    rig.click("pbKKTMoneyRequest");
    QCOMPARE(prompts().count(), 2);
    QCOMPARE(prompts().last().text, QStringLiteral("В настоящее время соединение с ККТ не "
                                                   "установлено. Установить связь с "
                                                   "localhost:3333?\n")
                                            + noAnswer);
    QTRY_COMPARE(rig.widget<QLineEdit>("leKktCycleSumm2")->text(), QStringLiteral("2.50"));
    QCOMPARE(rig.widget<QLineEdit>("leKKTCurrentMoney")->text(), QStringLiteral("1234.56"));
    QTRY_COMPARE(rig.waitText(), QString());
    QCOMPARE(prompts().count(), 2);
}

VENTRIX_TEST_MAIN(TestCashTotals)
#include "tst_cashtotals.moc"
