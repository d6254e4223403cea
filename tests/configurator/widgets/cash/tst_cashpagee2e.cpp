// The cash page on the whole road: driven through its own buttons, it opens a shift on the
// real kovar and sells a check with two positions, the check's tags and a card payment;
// the remote fiscal server stand-in registers the check once and the print service
// stand-in prints its receipt.

#include "cashpagerig.h"
#include "kovarroad.h"
#include "roadsale.h"

#include "support/promptrecorder.h"
#include "support/receipttext.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"

#include <QtTest>

using namespace cashtest;

namespace {

// A loaded machine may be slow to answer; neither a mode change nor a tag block should go
// again meanwhile.
constexpr int NoRepeatMs = 120000;
constexpr int StepMs = 60000;

// Clicks the button and waits for the message that ends the step; a warning instead is a
// failure.
bool step(CashPageRig &rig, const char *button, const QString &message)
{
    const int before = prompts().count();
    const int shown = promptsWith(message);
    const auto warned = [before] {
        const QList<PromptRecorder::Prompt> all = prompts().prompts();
        for (int i = before; i < all.size(); ++i) {
            if (all.at(i).icon == QMessageBox::Warning)
                return true;
        }
        return false;
    };
    rig.click(button);
    return QTest::qWaitFor([&] { return promptsWith(message) > shown || warned(); }, StepMs)
           && !warned();
}

QString lastPrompt()
{
    return prompts().count() ? prompts().last().text : QStringLiteral("no message");
}

} // namespace

class TestCashPageE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void shiftAndCheckThroughThePage();

private:
    KovarRoad m_road;
};

void TestCashPageE2e::initTestCase()
{
    WaitCommandWidget::setTimingForTest(WaitCommandWidget::StateRereadMs, NoRepeatMs);
    CashModeWidget::setRekvRepeatMsForTest(NoRepeatMs);
    QVERIFY2(m_road.startForVentrix(), qPrintable(m_road.errorString()));
}

void TestCashPageE2e::cleanupTestCase()
{
    ventrixtest::root().stopCommandsController();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

void TestCashPageE2e::shiftAndCheckThroughThePage()
{
    const QString buyer = QStringLiteral("cashpage@example.com");
    const int postsBefore = m_road.server.requestCount(FiscalServerStub::CHECK_PATH);
    const int receiptsBefore = m_road.printService->documents().size();

    CashPageRig rig;
    // The link is opened on the first action, when the user agrees.
    prompts().answerNextText(QStringLiteral("Смена кассы 1"));
    prompts().answerNext(QMessageBox::Yes);
    QVERIFY2(step(rig, "pbCycleOpen", QStringLiteral("Смена успешно открыта")),
             qPrintable(lastPrompt()));
    QVERIFY(ventrixtest::root().commandsController()->isConnected());

    QVERIFY2(step(rig, "pbCheckOpen", QStringLiteral("Чек успешно открыт")),
             qPrintable(lastPrompt()));
    rig.choose("cbFiscalSystem", 0);
    rig.type("lePhoneOrEmail", buyer);
    QVERIFY2(step(rig, "pbSendMainRekv", QStringLiteral("Реквизиты успешно отправлены")),
             qPrintable(lastPrompt()));

    rig.showTab("tabRegPosition");
    rig.type("lePosProductName", QStringLiteral("Молоко 3,2%"));
    rig.setValue("sbPositionSumm", 89.9);
    rig.setValue("sbPositionProductCount", 2);
    rig.choose("cbPredmetRascheta", 0);
    QVERIFY2(step(rig, "pbRegPosition", QStringLiteral("Позиция зарегистрирована")),
             qPrintable(lastPrompt()));
    rig.type("lePosProductName", QStringLiteral("Хлеб бородинский"));
    rig.setValue("sbPositionSumm", 54.5);
    rig.setValue("sbPositionProductCount", 1);
    QVERIFY2(step(rig, "pbRegPosition", QStringLiteral("Позиция зарегистрирована")),
             qPrintable(lastPrompt()));

    rig.showTab("tabPayment");
    rig.choose("cbCheckPayType", 1);
    rig.setValue("sbCheckPaySumm", 234.3);
    QVERIFY2(step(rig, "pbRegCheckPayment", QStringLiteral("Оплата зарегистрирована")),
             qPrintable(lastPrompt()));
    QVERIFY2(step(rig, "pbCloseCheck", QStringLiteral("Чек успешно закрыт")),
             qPrintable(lastPrompt()));

    QVariantMap check;
    QVERIFY2(QTest::qWaitFor(
                     [&] { return !(check = registeredCheckOf(m_road.server, buyer)).isEmpty(); },
                     StepMs),
             qPrintable(m_road.kovarLog()));
    QVERIFY2(QTest::qWaitFor(
                     [&] { return m_road.printService->documents().size() > receiptsBefore; },
                     StepMs),
             qPrintable(m_road.kovarLog()));
    // Once each, also a while later.
    QTest::qWait(500);
    QCOMPARE(m_road.server.requestCount(FiscalServerStub::CHECK_PATH), postsBefore + 1);
    QCOMPARE(m_road.printService->documents().size(), receiptsBefore + 1);

    const QVariantMap document = check.value(QStringLiteral("document")).toMap();
    QStringList names;
    QList<uint> methods;
    for (const QVariant &position : document.value(QStringLiteral("positions")).toList()) {
        names << position.toMap().value(QStringLiteral("name")).toString();
        methods << position.toMap().value(QStringLiteral("method")).toUInt();
    }
    QCOMPARE(names,
             (QStringList {QStringLiteral("Молоко 3,2%"), QStringLiteral("Хлеб бородинский")}));
    // Tag 1214 of both: a full payment.
    QCOMPARE(methods, (QList<uint> {4, 4}));
    const QVariantList payments = document.value(QStringLiteral("payments")).toList();
    QCOMPARE(payments.size(), 1);
    QCOMPARE(payments.first().toMap().value(QStringLiteral("type")).toUInt(), 2u);
    qtkit::FixNumber total(100);
    total.setMap(document.value(QStringLiteral("total")).toMap());
    QCOMPARE(total.value(), qint64(2 * 8990 + 5450));

    const QString receipt = receiptText(m_road.printService->documents().constLast());
    QVERIFY2(receipt.contains(buyer), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("Хлеб бородинский")), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("ФП ")), qPrintable(receipt));
    QVERIFY(m_road.pendingChecks().isEmpty());
}

VENTRIX_TEST_MAIN_WITH(TestCashPageE2e, ventrixtest::Register::Real)
#include "tst_cashpagee2e.moc"
