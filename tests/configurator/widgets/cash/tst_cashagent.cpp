// The agent and the supplier of the cash page's positions: the agent dialogs opened from
// the page, the supplier chosen from the payment-provider catalogue with its payment
// details, what the page stores of them, and the product list.

#include "cashpagerig.h"

#include "support/fulldiskprofile.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/ventrixtestroot.h"

#include "settings/agentdata.h"
#include "settings/frcfgsettings.h"
#include "settings/productitem.h"
#include "settings/providerdata.h"
#include "widgets/cash/agentinformationdialog.h"
#include "widgets/cash/agentkindselectdialog.h"
#include "widgets/cash/productlistdialog.h"
#include "widgets/cash/providerparameterfillwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using cashtest::text;

namespace {

using Details = QMap<QString, QString>;

// The payment details the panel shows, by parameter name.
Details shownDetails(CashPageRig &rig)
{
    // Called with false, the map also holds details that nobody filled in: the untouched panel of
    // the first catalogue supplier gives phone with an empty string, not an empty map.
    return rig.widget<ProviderParameterFillWidget>("wgPosProviderParams")->values(false);
}

// Has to run before a CashPageRig is built, because the page takes the stored supplier when it is
// set up. The INN has ten digits here and comes back padded with two spaces to twelve characters,
// which is why the tests expect "7703000033  ".
void storeSupplier(qint64 id, const Details &details)
{
    ProviderData supplier;
    supplier.setProviderId(id);
    supplier.setInn(QStringLiteral("7703000033"));
    supplier.setPhone(QStringLiteral("+78000000033"));
    supplier.setPayDetails(details);
    FrCfgSettings().setPositionProviderData(supplier);
}

} // namespace

// Each test writes the settings it needs, builds a CashPageRig on them, drives the page through it
// and then reads the settings back through a new FrCfgSettings. What the page shows and what it
// stored are therefore checked apart.
class TestCashAgent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // QtTest pairs a slot with the one of the same name ending in _data and runs it once per row,
    // with init() and cleanup() around each row. Renaming one of the pair means renaming the
    // other.
    void agentKindDialog_data();
    void agentKindDialog();
    void agentDataDialog_data();
    void agentDataDialog();
    void agentKindThatCannotBeStoredIsTold_data();
    void agentKindThatCannotBeStoredIsTold();
    void catalogueFillsTheSupplierList();
    void storedSupplierIsShown_data();
    void storedSupplierIsShown();
    void chosenSupplierShowsItsDetails();
    void supplierIsStoredWithThePosition();
    void productFromTheList();
};

void TestCashAgent::init()
{
    // A failed QVERIFY here makes QtTest skip the test function, so no page is built on a profile
    // that was not prepared.
    QVERIFY(cashtest::startTest(false));
}

void TestCashAgent::cleanup()
{
    // QtTest calls this after a failed test as well, so the rig's state is wound up even when a
    // QCOMPARE returned early.
    cashtest::endTest();
}

void TestCashAgent::agentKindDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("agentKind");
    QTest::addColumn<QString>("kindText");

    // The page starts with kind 0x01. Ticking the payment agent must give 0x04 alone and not 0x01
    // | 0x04 = 0x05, so the new choice replaces the old one.
    QTest::newRow("a payment agent") << true << 0x04 << text("пл агент");
    QTest::newRow("cancelled") << false << 0x01 << text("Банк пл агент");
}

void TestCashAgent::agentKindDialog()
{
    QFETCH(bool, accept);
    QFETCH(int, agentKind);
    QFETCH(QString, kindText);

    FrCfgSettings().setPositionAgentKind(0x01);
    CashPageRig rig;
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    quint8 shownKind = 0;
    // The answer is registered before the click that opens the dialog, because the checks right
    // after rig.click() expect the dialog to be answered already.
    cashtest::prompts().answerNextDialog<AgentKindSelectDialog>([&](AgentKindSelectDialog *dialog) {
        shownKind = dialog->agentKind();
        // The box is ticked in both rows, so only the button pressed next decides whether the kind
        // changes.
        QTest::mouseClick(ventrixtest::child<QCheckBox>(*dialog, "cbAgentPay"), Qt::LeftButton);
        ventrixtest::press(*dialog, accept ? "obOk" : "pushButton");
    });
    rig.click("pbChangeAgentKind");
    QCOMPARE(cashtest::prompts().last().dialogClass, QStringLiteral("AgentKindSelectDialog"));
    // shownKind starts at 0, so 0x01 proves both that the handler ran and that the dialog opened
    // with the stored kind. The comparison stands outside the lambda because a failing QCOMPARE
    // returns only from the function it is in.
    QCOMPARE(shownKind, quint8(0x01));
    QCOMPARE(rig.widget<QLineEdit>("lePositionAgentKind")->text(), kindText);
    QCOMPARE(FrCfgSettings().positionAgentKind(), agentKind);
    // A payment agent's summary shows the receiving operator's phone.
    QCOMPARE(rig.widget<QLineEdit>("lePositionAgentInfo")
                     ->text()
                     .contains(text("Телефон оператора по приему платежей")),
             agentKind == 0x04);
}

void TestCashAgent::agentDataDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("summary");

    // Only the agent's own phone is retyped, so the operator's +73 has to survive the change.
    QTest::newRow("changed") << true
                             << text("Платежный агент[телефон:+79990001122], Телефон оператора "
                                     "по приему платежей: +73");
    QTest::newRow("cancelled") << false
                               << text("Платежный агент[телефон:+72], Телефон оператора по "
                                       "приему платежей: +73");
}

void TestCashAgent::agentDataDialog()
{
    QFETCH(bool, accept);
    QFETCH(QString, summary);

    AgentData agent;
    // The two phones differ so that the summary shows which one went where.
    agent.setPayAgentPhone(QStringLiteral("+72"));
    agent.setPayReceiverPhone(QStringLiteral("+73"));
    FrCfgSettings().setPositionAgentKind(0x04);
    FrCfgSettings().setPositionAgentData(agent);
    CashPageRig rig;
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    cashtest::prompts().answerNextDialog<AgentInformationDialog>(
            [&](AgentInformationDialog *dialog) {
                QCOMPARE(dialog->parentWidget(), &rig.page());
                // The typed phone replaces the old text: the stored result is "+79990001122", with
                // no "+72" left in front of it.
                ventrixtest::typeInto(ventrixtest::child<QLineEdit>(*dialog, "lePayAgentPhone"),
                                      QStringLiteral("+79990001122"));
                // In this dialog pushButton_2 accepts and pushButton cancels, while
                // AgentKindSelectDialog accepts with obOk.
                ventrixtest::press(*dialog, accept ? "pushButton_2" : "pushButton");
            });
    rig.click("pbPositionAgentInfo");
    QCOMPARE(cashtest::prompts().last().dialogClass, QStringLiteral("AgentInformationDialog"));
    QCOMPARE(rig.widget<QLineEdit>("lePositionAgentInfo")->text(), summary);
    QCOMPARE(FrCfgSettings().positionAgentData().payAgentPhone(),
             accept ? QStringLiteral("+79990001122") : QStringLiteral("+72"));
}

void TestCashAgent::agentKindThatCannotBeStoredIsTold_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only disk") << true;
}

void TestCashAgent::agentKindThatCannotBeStoredIsTold()
{
    QFETCH(bool, readOnly);
    // Declared before the rig, so it is destroyed after the page and outlives it.
    FullDiskProfile profile;
    // Written while the disk still takes data. The last check of the test relies on this value
    // being there.
    QVERIFY(FrCfgSettings().setPositionAgentKind(0x01));
    CashPageRig rig;
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    // The disk is spoilt only once the page is up, so the write that fails is the one the dialog
    // causes.
    QVERIFY2(readOnly ? profile.disk().makeReadOnly() : profile.disk().fill(),
             qPrintable(profile.disk().errorString()));

    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.answerNextDialog<AgentKindSelectDialog>([&](AgentKindSelectDialog *dialog) {
        QTest::mouseClick(ventrixtest::child<QCheckBox>(*dialog, "cbAgentPay"), Qt::LeftButton);
        ventrixtest::press(*dialog, "obOk");
    });
    rig.click("pbChangeAgentKind");
    // One prompt is the kind dialog answered above, the other the warning, which needs no answer
    // of its own here. first() and last() then pin their order.
    QCOMPARE(prompts.count(), 2);
    QCOMPARE(prompts.prompts().first().dialogClass, QStringLiteral("AgentKindSelectDialog"));
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QCOMPARE(prompts.last().title, text("Внимание"));
    QVERIFY2(prompts.last().text.contains(text("настройки кассы")),
             qPrintable(prompts.last().text));
    // The refused write leaves the earlier kind in the settings instead of losing it.
    QCOMPARE(FrCfgSettings().positionAgentKind(), 0x01);
}

void TestCashAgent::catalogueFillsTheSupplierList()
{
    CashPageRig rig;
    const auto *suppliers = rig.widget<QComboBox>("cbPosProviderName");
    const QStringList names = {text("Связь-Плюс"), text("Заём-Экспресс"),
                               text("Торговый дом Меридиан"), text("Каталог Орион")};
    const QList<qint64> ids = {1001, 2002, 3003, 4004};
    // QCOMPARE returns on a mismatch, so names.at(i) and ids.at(i) stay within range in the loop.
    QCOMPARE(suppliers->count(), names.size());
    for (int i = 0; i < suppliers->count(); ++i) {
        QCOMPARE(suppliers->itemText(i), names.at(i));
        QCOMPARE(suppliers->itemData(i).toLongLong(), ids.at(i));
    }
    QCOMPARE(suppliers->currentIndex(), 0);
    // The first supplier's group names a position without a name of its own.
    QCOMPARE(rig.widget<QLineEdit>("lePosProductName")->placeholderText(),
             text("Оплата услуг мобильной связи"));
    // The inner parentheses keep the preprocessor from taking the commas between the braces for
    // separators of macro arguments.
    QCOMPARE(shownDetails(rig), (Details {{QStringLiteral("phone"), QString()}}));
}

void TestCashAgent::storedSupplierIsShown_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<Details>("details");

    const Details stored = {{QStringLiteral("order"), text("МД-123456")},
                            {QStringLiteral("phone"), QStringLiteral("9990001122")}};
    QTest::newRow("from the catalogue")
            << qint64(3003) << text("Торговый дом Меридиан") << QStringLiteral("7703000033  ")
            << QStringLiteral("+78000000033") << stored;
    // Id 9999 matches no item, so the page falls back to the first supplier and drops everything
    // stored with the old one. Even the phone detail comes up empty, although the first supplier
    // has a detail of that name.
    QTest::newRow("no longer in the catalogue")
            << qint64(9999) << text("Связь-Плюс") << QString() << QString()
            << Details {{QStringLiteral("phone"), QString()}};
}

void TestCashAgent::storedSupplierIsShown()
{
    QFETCH(qint64, id);
    QFETCH(QString, supplier);
    QFETCH(QString, inn);
    QFETCH(QString, phone);
    QFETCH(Details, details);

    FrCfgSettings().setPositionAgentKind(0x04);
    // Both rows store the same contacts and details, so the id alone accounts for the different
    // results.
    storeSupplier(id, {{QStringLiteral("order"), text("МД-123456")},
                       {QStringLiteral("phone"), QStringLiteral("9990001122")}});
    CashPageRig rig;
    QCOMPARE(rig.widget<QComboBox>("cbPosProviderName")->currentText(), supplier);
    QCOMPARE(rig.widget<QLineEdit>("lePosProviderInn")->text(), inn);
    QCOMPARE(rig.widget<QLineEdit>("lePosProviderPhone")->text(), phone);
    QCOMPARE(shownDetails(rig), details);
}

void TestCashAgent::chosenSupplierShowsItsDetails()
{
    FrCfgSettings().setPositionAgentKind(0x04);
    CashPageRig rig;
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    rig.choose("cbPosProviderName", 1);
    // QMap returns its keys sorted, so this order says nothing about the order of the fields in
    // the catalogue.
    QCOMPARE(shownDetails(rig).keys(),
             (QStringList {QStringLiteral("birthDate"), QStringLiteral("contract"),
                           QStringLiteral("surname")}));
    QCOMPARE(rig.widget<QLineEdit>("lePosProductName")->placeholderText(), text("Оплата займа"));

    // A position with a name of its own keeps the placeholder it had.
    rig.showTab("tab_3");
    rig.type("lePosProductName", text("Взнос"));
    rig.showTab("tab_4");
    rig.choose("cbPosProviderName", 2);
    QCOMPARE(rig.widget<QLineEdit>("lePosProductName")->placeholderText(), text("Оплата займа"));
}

void TestCashAgent::supplierIsStoredWithThePosition()
{
    FrCfgSettings().setPositionAgentKind(0x04);
    CashPageRig rig;
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    rig.choose("cbPosProviderName", 1);
    rig.type("lePosProviderInn", QStringLiteral("7702000022"));
    rig.type("lePosProviderPhone", QStringLiteral("+78000000022"));
    // Only contract is typed. The other two details of this supplier must still be stored, as
    // empty strings.
    rig.typeDetail(QStringLiteral("contract"), QStringLiteral("D-1"));
    // Stored even though the check's tags are not sent yet and the position is refused.
    rig.click("pbRegPosition");
    const ProviderData stored = FrCfgSettings().positionProviderData();
    QCOMPARE(stored.providerId(), qint64(2002));
    QCOMPARE(stored.inn(), QStringLiteral("7702000022  "));
    QCOMPARE(stored.phone(), QStringLiteral("+78000000022"));
    QCOMPARE(stored.payDetails(), (Details {{QStringLiteral("birthDate"), QString()},
                                            {QStringLiteral("contract"), QStringLiteral("D-1")},
                                            {QStringLiteral("surname"), QString()}}));

    // The next start shows it again.
    CashPageRig next;
    // Nothing is typed or chosen on this second page, so the supplier and the contract can only
    // come from what the click stored.
    QCOMPARE(next.widget<QComboBox>("cbPosProviderName")->currentText(), text("Заём-Экспресс"));
    QCOMPARE(shownDetails(next).value(QStringLiteral("contract")), QStringLiteral("D-1"));
}

void TestCashAgent::productFromTheList()
{
    // 25050 hundredths make 250.50, the price expected in the spin box below.
    FrCfgSettings().setProductItems(
            {ProductItem(text("Кофе"), qtkit::FixNumber(100, qint64(25050)), text("чашка"))});
    CashPageRig rig;
    rig.showTab("tabRegPosition");
    auto *button = rig.widget<QAbstractButton>("pbProductList");
    // The page keeps the list's button hidden; shown, it fills the position from the list.
    QVERIFY(button->isHidden());
    cashtest::prompts().answerNextDialog<ProductListDialog>([](ProductListDialog *dialog) {
        auto *view = ventrixtest::child<QTableView>(*dialog, "tableView");
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        // visualRect() gives coordinates of the viewport, so the click goes to the viewport and
        // not to the view, where a header would shift it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ventrixtest::press(*dialog, "pbSelect");
    });
    // A hidden button takes no mouse click, so it is shown for this test only.
    button->show();
    rig.click("pbProductList");
    QCOMPARE(cashtest::prompts().last().dialogClass, QStringLiteral("ProductListDialog"));
    QCOMPARE(rig.widget<QLineEdit>("lePosProductName")->text(), text("Кофе"));
    QCOMPARE(rig.widget<QDoubleSpinBox>("sbPositionSumm")->value(), 250.5);
    QCOMPARE(rig.widget<QLineEdit>("lePositionEdinica")->text(), text("чашка"));
}

// The moc include that follows is needed because the class with Q_OBJECT is defined in this source
// file and not in a header.
VENTRIX_TEST_MAIN(TestCashAgent)
#include "tst_cashagent.moc"
