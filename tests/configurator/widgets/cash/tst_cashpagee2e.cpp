// The cash page on the whole road: driven through its own buttons, it opens a shift on the
// real kovar and sells a check with two positions, the check's tags and a card payment;
// the remote fiscal server stand-in registers the check once and the print service
// stand-in prints its receipt, and prints it again when the cashier asks for the last
// check (before any sale the register says it has none). A position of a payment agent,
// with a supplier from the catalogue and its payment details, goes the same road.

#include "cashpagerig.h"
#include "kovarroad.h"
#include "roadsale.h"

#include "support/promptrecorder.h"
#include "support/receipttext.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "widgets/cash/agentinformationdialog.h"
#include "widgets/cash/agentkindselectdialog.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QCheckBox>
#include <QLineEdit>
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

const QString LastCheckPrinted = QStringLiteral("Последний чек был успешно напечатан");

// The tag numbers of a position of the registered check, and the value of each.
QMap<int, QVariant> tagsOf(const QVariantMap &position)
{
    QMap<int, QVariant> tags;
    for (const QVariant &property : position.value(QStringLiteral("properties")).toList())
        tags.insert(property.toMap().value(QStringLiteral("tag")).toInt(),
                    property.toMap().value(QStringLiteral("value")));
    return tags;
}

} // namespace

class TestCashPageE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void shiftAndCheckThroughThePage();
    void agentPositionThroughThePage();

private:
    // Opens a check and sends its tags, which name the buyer.
    void openCheckFor(CashPageRig &rig, const QString &buyer);
    // Registers a payment of that kind (the index in the page's list) and closes the check.
    void payAndClose(CashPageRig &rig, int payType, double sum);
    // The check the server registered for the buyer, once it has; empty when it has not.
    QVariantMap registeredFor(const QString &buyer);

    KovarRoad m_road;
};

void TestCashPageE2e::initTestCase()
{
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, VentrixTimings().stateRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, NoRepeatMs);
    ventrixtest::setTiming(&VentrixTimings::rekvRepeatMs, NoRepeatMs);
    QVERIFY2(m_road.startForVentrix(), qPrintable(m_road.errorString()));
}

void TestCashPageE2e::cleanupTestCase()
{
    ventrixtest::root().stopCommandsController();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

void TestCashPageE2e::openCheckFor(CashPageRig &rig, const QString &buyer)
{
    QVERIFY2(step(rig, "pbCheckOpen", QStringLiteral("Чек успешно открыт")),
             qPrintable(lastPrompt()));
    rig.choose("cbFiscalSystem", 0);
    rig.type("lePhoneOrEmail", buyer);
    QVERIFY2(step(rig, "pbSendMainRekv", QStringLiteral("Реквизиты успешно отправлены")),
             qPrintable(lastPrompt()));
}

void TestCashPageE2e::payAndClose(CashPageRig &rig, int payType, double sum)
{
    rig.showTab("tabPayment");
    rig.choose("cbCheckPayType", payType);
    rig.setValue("sbCheckPaySumm", sum);
    QVERIFY2(step(rig, "pbRegCheckPayment", QStringLiteral("Оплата зарегистрирована")),
             qPrintable(lastPrompt()));
    QVERIFY2(step(rig, "pbCloseCheck", QStringLiteral("Чек успешно закрыт")),
             qPrintable(lastPrompt()));
}

QVariantMap TestCashPageE2e::registeredFor(const QString &buyer)
{
    QVariantMap check;
    const bool registered = QTest::qWaitFor(
            [&] { return !(check = registeredCheckOf(m_road.server, buyer)).isEmpty(); }, StepMs);
    return registered ? check : QVariantMap();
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

    // Nothing printed yet: the register says so, and so does the page.
    const int promptsBefore = prompts().count();
    rig.click("pbPrintLastCheck");
    QVERIFY(QTest::qWaitFor([&] { return prompts().count() > promptsBefore; }, StepMs));
    QCOMPARE(prompts().last().icon, QMessageBox::Warning);
    QCOMPARE(prompts().last().text, frErrorText(FrResult::NoSuchCheck));
    QCOMPARE(promptsWith(LastCheckPrinted), 0);
    QCOMPARE(m_road.printService->documents().size(), receiptsBefore);

    openCheckFor(rig, buyer);
    if (QTest::currentTestFailed())
        return;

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

    payAndClose(rig, 1, 234.3);
    if (QTest::currentTestFailed())
        return;

    const QVariantMap check = registeredFor(buyer);
    QVERIFY2(!check.isEmpty(), qPrintable(m_road.kovarLog()));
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

    // The last check again: the same receipt once more, as a copy.
    const frprint::TextPrinterDocument printed = m_road.printService->documents().constLast();
    QVERIFY(QTest::qWaitFor([&] { return m_road.keepsAsLastReceipt(printed); }, StepMs));
    QVERIFY2(step(rig, "pbPrintLastCheck", LastCheckPrinted), qPrintable(lastPrompt()));
    QVERIFY(QTest::qWaitFor(
            [&] { return m_road.printService->documents().size() == receiptsBefore + 2; }, StepMs));
    QVERIFY(isCopyOf(m_road.printService->documents().constLast(), printed));
}

void TestCashPageE2e::agentPositionThroughThePage()
{
    const QString buyer = QStringLiteral("agent@example.com");
    const int receiptsBefore = m_road.printService->documents().size();

    CashPageRig rig;
    // A new window opens the link again when the user agrees.
    if (!ventrixtest::root().commandsController()->isConnected())
        prompts().answerNext(QMessageBox::Yes);
    openCheckFor(rig, buyer);
    if (QTest::currentTestFailed())
        return;

    // A payment agent for a supplier of the catalogue, with the payment's details.
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    prompts().answerNextDialog<AgentKindSelectDialog>([](AgentKindSelectDialog *dialog) {
        QTest::mouseClick(ventrixtest::child<QCheckBox>(*dialog, "cbAgentPay"), Qt::LeftButton);
        ventrixtest::press(*dialog, "obOk");
    });
    rig.click("pbChangeAgentKind");
    QCOMPARE(prompts().last().dialogClass, QStringLiteral("AgentKindSelectDialog"));
    prompts().answerNextDialog<AgentInformationDialog>([](AgentInformationDialog *dialog) {
        ventrixtest::typeInto(ventrixtest::child<QLineEdit>(*dialog, "lePayAgentPhone"),
                              QStringLiteral("+79990001122"));
        ventrixtest::typeInto(ventrixtest::child<QLineEdit>(*dialog, "lePayReceiverPhone"),
                              QStringLiteral("+74950000000"));
        ventrixtest::press(*dialog, "pushButton_2");
    });
    rig.click("pbPositionAgentInfo");
    QCOMPARE(prompts().last().dialogClass, QStringLiteral("AgentInformationDialog"));
    rig.choose("cbPosProviderName", 0);
    rig.type("lePosProviderPhone", QStringLiteral("+78000000001"));
    rig.type("lePosProviderInn", QStringLiteral("500100732259"));
    rig.typeDetail(QStringLiteral("phone"), QStringLiteral("9990001122"));
    rig.showTab("tabRegPosition");
    rig.setValue("sbPositionSumm", 300);
    rig.setValue("sbPositionProductCount", 1);
    QVERIFY2(step(rig, "pbRegPosition", QStringLiteral("Позиция зарегистрирована")),
             qPrintable(lastPrompt()));

    payAndClose(rig, 0, 300);
    if (QTest::currentTestFailed())
        return;

    // Registered with the agent's and the supplier's tags, the payment details among them.
    const QVariantMap check = registeredFor(buyer);
    QVERIFY2(!check.isEmpty(), qPrintable(m_road.kovarLog()));
    const QVariantList positions = check.value(QStringLiteral("document"))
                                           .toMap()
                                           .value(QStringLiteral("positions"))
                                           .toList();
    QCOMPARE(positions.size(), 1);
    const QMap<int, QVariant> tags = tagsOf(positions.first().toMap());
    for (int tag : {1212, 1222, 1223, 1224, 1226, 3005})
        QVERIFY2(tags.contains(tag), qPrintable(QString::number(tag)));
    QCOMPARE(tags.value(1222).toInt(), 0x04);
    QCOMPARE(tags.value(1226).toString(), QStringLiteral("500100732259"));
    QCOMPARE(tags.value(3005).toString(), QStringLiteral("Номер телефона\t9990001122"));

    // Printed with them.
    QVERIFY2(QTest::qWaitFor(
                     [&] { return m_road.printService->documents().size() > receiptsBefore; },
                     StepMs),
             qPrintable(m_road.kovarLog()));
    const QString receipt = receiptText(m_road.printService->documents().constLast());
    QVERIFY2(receipt.contains(QStringLiteral("Связь-Плюс")), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("500100732259")), qPrintable(receipt));
    QVERIFY2(receipt.contains(QRegularExpression(QStringLiteral("Номер телефона +9990001122"))),
             qPrintable(receipt));
    QVERIFY(m_road.pendingChecks().isEmpty());
}

VENTRIX_TEST_MAIN_WITH(TestCashPageE2e, ventrixtest::Register::Real)
#include "tst_cashpagee2e.moc"
