// The cash page's form as the page sets it up: tabs, buttons, combo items with the values
// the register gets, limits, the values remembered from the last run, the agent view and
// which buttons each tab enables.

#include "cashpagerig.h"

#include "support/scriptedregistercontroller.h"
#include "support/ventrixtestroot.h"

#include "settings/agentdata.h"
#include "settings/frcfgsettings.h"
#include "widgets/cash/cashmodewidget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

using Texts = QStringList;
using Values = QList<int>;
// Texts by tag, as UTF-8.
using Tags = QMap<int, QByteArray>;

// The order matters: tabsAndButtonColumn() reads it as the order on screen and matches it by index
// with its list of captions. buttonsEnabledPerTab() goes through the same array, so a button added
// here needs a caption there and, where it is enabled, a place in the rows.
const char *const ColumnButtons[]
        = {"pbCycleOpen",    "pbCheckOpen",       "pbCancelCheck",     "pbRegPosition",
           "pbPosCancel",    "pbRegCheckPayment", "pbCloseCheck",      "pbCloseCycle",
           "pbIntroduction", "pbEncashment",      "pbCorrectionCheck", "pbPrintLastCheck"};

// The controls of the agent and supplier that only an agent kind enables.
const char *const AgentControls[]
        = {"lePositionAgentInfo", "lbPositionAgentInfo", "pbPositionAgentInfo",
           "lbPosProviderName",   "cbPosProviderName",   "lbPosProviderInn",
           "lePosProviderInn",    "lbPosProviderPhone",  "lePosProviderPhone"};

// Builds the list from UTF-8 literals, so Russian captions and ASCII object names can be written
// the same way in the tables below.
Texts texts(std::initializer_list<const char *> items)
{
    Texts list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

// The tests look at the page right after it is built or after a few clicks. Settings that a test
// depends on are written before its CashPageRig, since the page restores them while it is set up.
class TestCashForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void tabsAndButtonColumn();
    void comboItems_data();
    void comboItems();
    void spinBoxes_data();
    void spinBoxes();
    void lineEdits_data();
    void lineEdits();
    void buttonsEnabledPerTab_data();
    void buttonsEnabledPerTab();
    void limitsFollowTheKinds();
    void rememberedValuesAreRestored_data();
    void rememberedValuesAreRestored();
    void agentView_data();
    void agentView();
    void resetAgentKindIsStored();
};

void TestCashForm::init()
{
    // Runs before every data row, so values remembered in one row are not meant to reach the next.
    // If it fails, QtTest skips the test function.
    QVERIFY(cashtest::startTest(false));
}

void TestCashForm::tabsAndButtonColumn()
{
    CashPageRig rig;
    const auto *tabs = rig.widget<QTabWidget>("mainTabWidget");
    const Texts tabNames = texts({"tabMainRekvs", "tabRegPosition", "tabPayment",
                                  "tabCorrectionCheck", "tabInOutMoney"});
    const Texts captions = texts({"Общие реквизиты чека", "Регистрация позиции", "Оплата",
                                  "Чек коррекции", "Выплата/Внесение"});
    // Compared before the loop, since a mismatch returns here and keeps the at(i) calls within the
    // lists.
    QCOMPARE(tabs->count(), tabNames.size());
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), tabNames.at(i));
        QCOMPARE(tabs->tabText(i), captions.at(i));
    }
    QCOMPARE(tabs->currentIndex(), 0);
    // The titles are never cut or hidden behind scroll arrows: the tab widget asks for the
    // room of all of them, and a window too narrow for the page scrolls it instead.
    QVERIFY(!tabs->usesScrollButtons());
    // The minimum width of the tab widget has to cover what its tab bar asks for. A bar asking for
    // 700 pixels in a widget content with 500 would fail here.
    QVERIFY(tabs->minimumSizeHint().width() >= tabs->tabBar()->sizeHint().width());
    QVERIFY(!tabs->documentMode());
    const auto *inner = rig.widget<QTabWidget>("tabWidget_2");
    QCOMPARE(inner->tabText(0), QStringLiteral("Агент и поставщик"));
    QCOMPARE(inner->tabText(1), QStringLiteral("Данные позиции"));
    // The page opens on the inner tab with the position's own data. Tests that work with the agent
    // controls must therefore switch to tab_4 first.
    QCOMPARE(inner->currentWidget()->objectName(), QStringLiteral("tab_3"));

    const Texts buttonTexts
            = texts({"Открыть смену", "Открыть чек", "Отмена чека", "Регистрация позиции",
                     "Отмена позиции", "Оплата", "Закрыть чек", "Закрыть смену", "Внесение",
                     "Выплата", "Чек коррекции", "Печать последнего чека"});
    // Starts outside the page, so the first button passes the order check wherever it is placed.
    QPoint previous(-1, -1);
    for (int i = 0; i < int(std::size(ColumnButtons)); ++i) {
        const auto *button = rig.widget<QPushButton>(ColumnButtons[i]);
        QCOMPARE(button->text(), buttonTexts.at(i));
        QVERIFY(button->isVisible());
        // Rows under the tabs, which take the page's width, in reading order.
        const QPoint at = button->mapTo(&rig.page(), QPoint());
        // A button follows the previous one if it is lower, or on the same row and further right.
        // After (0, 500) both (120, 500) and (0, 530) pass, while (0, 500) again fails, so
        // overlapping buttons are caught as well.
        QVERIFY(at.y() > previous.y() || (at.y() == previous.y() && at.x() > previous.x()));
        previous = at;
        // The right side is the last pixel row of the tab widget. With tabs at y 10 and a height
        // of 400 that is 409, so a button may start at 410 at the earliest. mapTo() brings both
        // positions to the page's coordinates, whatever the direct parents are.
        QVERIFY(at.y() > tabs->mapTo(&rig.page(), QPoint()).y() + tabs->height() - 1);
    }
    QCOMPARE(rig.widget<QPushButton>("pbSendMainRekv")->text(),
             QStringLiteral("Отправить реквизиты"));
    QCOMPARE(rig.widget<QPushButton>("pbKKTMoneyRequest")->text(), QStringLiteral("Обновить"));
    const auto *productList = rig.widget<QPushButton>("pbProductList");
    // isHidden() tells that the button itself was hidden, whereas isVisible() would also be false
    // just because its tab is not the current one.
    QVERIFY(productList->isHidden());
    QCOMPARE(productList->toolTip(), QStringLiteral("Справочник товаров"));
    QCOMPARE(productList->maximumWidth(), 32);
    QVERIFY(rig.widget<QDateEdit>("dtCorrectionReason")->calendarPopup());
    QCOMPARE(rig.widget<QDateEdit>("dtCorrectionReason")->date(), QDate::currentDate());
}

void TestCashForm::comboItems_data()
{
    // Each row gives the item texts, the item data in the same order and the index selected at the
    // start, where -1 stands for no selection.
    QTest::addColumn<QString>("combo");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<Values>("values");
    QTest::addColumn<int>("current");

    const Texts taxSystems
            = texts({"Общая", "Упрощенная доход", "Упрощенная доход минус расход",
                     "Единый налог на вмененный доход", "Единый с/х налог", "Патентная система"});
    // Each tax system is a bit of its own, so the values double and do not follow the index: the
    // third item has index 2 and value 4. The remembered tax system is matched by this value.
    const Values taxValues = {1, 2, 4, 8, 16, 32};
    const Texts payTypes = texts({"Наличные", "Карта, электронные деньги", "Предоплата, аванс",
                                  "Постоплата, кредит", "Встречным предоставлением"});
    const Values payValues = {1, 2, 3, 4, 5};

    // The values skip 3, so a kind cannot be worked out from its index.
    QTest::newRow("check kind") << "cbCheckType"
                                << texts({"Чек продажи(приход)", "Чек возврата продажи",
                                          "Чек покупки(расход)", "Чек возврата покупки"})
                                << Values {1, 2, 4, 5} << 0;
    // No tax system remembered on a first start.
    QTest::newRow("tax system") << "cbFiscalSystem" << taxSystems << taxValues << -1;
    QTest::newRow("correction tax system")
            << "cbCorrectionCheckFiscalSystem" << taxSystems << taxValues << 0;
    // Both items carry the same value, so the item data cannot tell a phone from an e-mail. Only
    // the text or the index can.
    QTest::newRow("buyer contact")
            << "cbPhoneOrEmail" << texts({"Телефон покупателя", "Email покупателя"})
            << Values {1, 1} << 0;
    QTest::newRow("discount kind")
            << "cbDiscountType" << texts({"Скидка", "Наценка"}) << Values {0, 1} << 0;
    // The values run against the index: the sum comes first with 1, the percentage second with 0.
    // Using the index as the value would swap the two kinds.
    QTest::newRow("discount sum kind")
            << "cbDiscountSummType" << texts({"Суммовая", "Процентная"}) << Values {1, 0} << 0;
    // The start index 3 is the full payment, whose value is 4, as values start at 1 here.
    QTest::newRow("payment method")
            << "cbSposobRascheta"
            << texts({"Предоплата 100%", "Предоплата", "Аванс", "Полный расчет",
                      "Частичный расчет и кредит", "Передача в кредит", "Оплата кредита"})
            << Values {1, 2, 3, 4, 5, 6, 7} << 3;
    QTest::newRow("payment subject")
            << "cbPredmetRascheta"
            << texts({"Товар", "Подакцизный товар", "Работа", "Услуга", "Ставка азартной игрый",
                      "Выигрыш азартной игры", "Лотерейный билет", "Выигрыш лотереи",
                      "Предоставление РИД", "Платеж или выплата", "Агентское вознаграждение",
                      "Составной предмет расчета", "Иной предмет расчета"})
            << Values {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13} << 3;
    // Three combos on different tabs share these texts and values, so a payment type added to one
    // of them is expected in all three.
    QTest::newRow("payment type") << "cbCheckPayType" << payTypes << payValues << 0;
    QTest::newRow("correction payment type")
            << "cbCheckCorrectionPayType" << payTypes << payValues << 0;
    QTest::newRow("close payment type") << "cbCloseCheckPayType" << payTypes << payValues << 0;
    QTest::newRow("correction check kind")
            << "cbCorrectionCheckType" << texts({"Коррекция прихода", "Коррекция расхода"})
            << Values {7, 9} << 0;
    QTest::newRow("correction kind")
            << "cbCorrectionType" << texts({"Самостоятельная операция", "Операция по предписанию"})
            << Values {0, 1} << 0;
}

void TestCashForm::comboItems()
{
    QFETCH(QString, combo);
    // This local hides the helper function texts() for the rest of the test, so the helper cannot
    // be called below.
    QFETCH(Texts, texts);
    QFETCH(Values, values);
    QFETCH(int, current);

    CashPageRig rig;
    const auto *box = rig.widget<QComboBox>(qPrintable(combo));
    QCOMPARE(box->count(), texts.size());
    for (int i = 0; i < box->count(); ++i) {
        QCOMPARE(box->itemText(i), texts.at(i));
        QCOMPARE(box->itemData(i).toInt(), values.at(i));
    }
    // For the tax system this is -1: the items are there, but the user has to choose one before
    // any is current.
    QCOMPARE(box->currentIndex(), current);
}

void TestCashForm::spinBoxes_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");

    // The columns are the maximum, the decimals and the start value. Decimals of -1 mark a
    // QSpinBox, which has none. The minimum has no column because it is 0 in every row.
    QTest::newRow("close sum") << "sbCloseCheckSumm" << 1000000.0 << 2 << 0.0;
    QTest::newRow("price") << "sbPositionSumm" << 1000000.0 << 2 << 10.0;
    QTest::newRow("quantity") << "sbPositionProductCount" << 1000000.0 << 3 << 1.0;
    // Percent is the first commission kind.
    QTest::newRow("commission") << "sbPosCommission" << 100.0 << 2 << 0.0;
    // A sum is the first discount kind.
    QTest::newRow("discount") << "sbDiscauntSumm" << 1000000.0 << 2 << 0.0;
    QTest::newRow("payment") << "sbCheckPaySumm" << 1000000.0 << 2 << 10.0;
    // The limit here is ten million, ten times that of the other sums.
    QTest::newRow("correction sum") << "sbCorrectionCheckSumm" << 10000000.0 << 2 << 0.0;
    QTest::newRow("cash in or out") << "sbInOutSumm" << 1000000.0 << 2 << 10.0;
    QTest::newRow("tax") << "sbFiscalNumber" << 99.0 << -1 << 0.0;
    QTest::newRow("section") << "sbSection" << 16.0 << -1 << 0.0;
    // The correction's tax stops at 6, while the position's tax goes up to 99.
    QTest::newRow("correction tax") << "sbCorrectionFiscalNumber" << 6.0 << -1 << 0.0;
    QTest::newRow("correction section") << "sbCorrectionSection" << 16.0 << -1 << 0.0;
}

void TestCashForm::spinBoxes()
{
    QFETCH(QString, spinBox);
    QFETCH(double, maximum);
    QFETCH(int, decimals);
    QFETCH(double, value);

    CashPageRig rig;
    // rig.widget() is asked for a concrete class, and QSpinBox and QDoubleSpinBox do not derive
    // from each other. The two cases therefore need separate lookups, and this one ends the test
    // before the second.
    if (decimals < 0) {
        const auto *box = rig.widget<QSpinBox>(qPrintable(spinBox));
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), int(maximum));
        QCOMPARE(box->value(), int(value));
        return;
    }
    const auto *box = rig.widget<QDoubleSpinBox>(qPrintable(spinBox));
    QCOMPARE(box->minimum(), 0.0);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->decimals(), decimals);
    QCOMPARE(box->value(), value);
}

void TestCashForm::lineEdits_data()
{
    QTest::addColumn<QString>("lineEdit");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("placeholder");

    // QtTest turns a plain literal into a QString through UTF-8 when it is streamed into a row, so
    // the Russian text needs no wrapper here.
    QTest::newRow("cash in the drawer") << "leKKTCurrentMoney" << true << "нет данных";
    QTest::newRow("shift sales") << "leKktCycleSumm1" << false << "нет данных";
    QTest::newRow("shift purchases") << "leKktCycleSumm2" << false << "нет данных";
    QTest::newRow("user tag name") << "leAddRekvName" << false << "Наименование доп. реквизита";
    QTest::newRow("user tag value") << "leAddRekvValue" << false << "Значение доп. реквизита";
    // Both agent fields are read-only because the page writes them from the stored kind and data.
    // They are changed through the dialogs and not by typing.
    QTest::newRow("agent kind") << "lePositionAgentKind" << true << "";
    QTest::newRow("agent data") << "lePositionAgentInfo" << true << "";
    // Named after the group of the first supplier of the catalogue.
    QTest::newRow("product name") << "lePosProductName" << false << "Оплата услуг мобильной связи";
}

void TestCashForm::lineEdits()
{
    QFETCH(QString, lineEdit);
    QFETCH(bool, readOnly);
    QFETCH(QString, placeholder);

    CashPageRig rig;
    const auto *edit = rig.widget<QLineEdit>(qPrintable(lineEdit));
    QCOMPARE(edit->isReadOnly(), readOnly);
    QCOMPARE(edit->placeholderText(), placeholder);
}

void TestCashForm::buttonsEnabledPerTab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<Texts>("enabled");

    // Seven of the twelve buttons stay enabled on every tab. The other five belong to a tab, and
    // each appears in just one row below.
    const Texts always = texts({"pbCycleOpen", "pbCheckOpen", "pbCancelCheck", "pbPosCancel",
                                "pbCloseCheck", "pbCloseCycle", "pbPrintLastCheck"});
    // This tab adds nothing to the common set, as its own button for sending the tags is not in
    // the column and is checked separately.
    QTest::newRow("check tags") << "tabMainRekvs" << always;
    QTest::newRow("position") << "tabRegPosition" << always + texts({"pbRegPosition"});
    QTest::newRow("payment") << "tabPayment" << always + texts({"pbRegCheckPayment"});
    QTest::newRow("correction") << "tabCorrectionCheck" << always + texts({"pbCorrectionCheck"});
    QTest::newRow("cash") << "tabInOutMoney" << always + texts({"pbIntroduction", "pbEncashment"});
}

void TestCashForm::buttonsEnabledPerTab()
{
    QFETCH(QString, tab);
    QFETCH(Texts, enabled);

    CashPageRig rig;
    // Shown once, from another tab, so that each row comes to its tab by a click.
    rig.showTab("tabPayment");
    rig.showTab(qPrintable(tab));
    QCOMPARE(rig.widget<QTabWidget>("mainTabWidget")->currentWidget()->objectName(), tab);
    for (const char *name : ColumnButtons) {
        // Compared for equality, so a button that is enabled without being listed fails just like
        // a listed one that is disabled. The name is passed as the message to tell which button of
        // the loop it was.
        QVERIFY2(rig.widget<QPushButton>(name)->isEnabled()
                         == enabled.contains(QLatin1String(name)),
                 name);
    }
    // Only an open check enables the check's tags.
    QVERIFY(!rig.widget<QPushButton>("pbSendMainRekv")->isEnabled());
    // With the link down the cash tab asks the register nothing.
    QVERIFY(cashtest::reg().codes().isEmpty());
}

void TestCashForm::limitsFollowTheKinds()
{
    CashPageRig rig;
    rig.showTab("tabRegPosition");
    auto *discount = rig.widget<QDoubleSpinBox>("sbDiscauntSumm");
    auto *commission = rig.widget<QDoubleSpinBox>("sbPosCommission");

    rig.choose("cbDiscountSummType", 1);
    // Confirms that index 1 is the percentage before its limit is checked, so a reordered list
    // fails here and not with a puzzling maximum.
    QCOMPARE(rig.widget<QComboBox>("cbDiscountSummType")->currentText(),
             QStringLiteral("Процентная"));
    QCOMPARE(discount->maximum(), 100.0);
    // Going back shows that the limit follows each choice and was not merely lowered once.
    rig.choose("cbDiscountSummType", 0);
    QCOMPARE(discount->maximum(), 1000000.0);

    rig.choose("cbPosCommissionKind", 1);
    QCOMPARE(rig.widget<QComboBox>("cbPosCommissionKind")->currentText(), QStringLiteral("руб"));
    QCOMPARE(commission->maximum(), 1000000.0);
    // 500 fits only under the limit for roubles. It is picked above 100 so that the return to
    // percent has something to cut.
    rig.setValue("sbPosCommission", 500);
    QCOMPARE(commission->value(), 500.0);
    // Back to percent, the value is held to 100.
    rig.choose("cbPosCommissionKind", 0);
    QCOMPARE(commission->maximum(), 100.0);
    // Lowering the maximum of a QDoubleSpinBox pulls the value down with it, so 500 becomes 100
    // and does not return to the 0 it started from.
    QCOMPARE(commission->value(), 100.0);
}

void TestCashForm::rememberedValuesAreRestored_data()
{
    QTest::addColumn<Tags>("remembered");
    QTest::addColumn<QString>("taxSystem");
    QTest::addColumn<QString>("contactKind");

    // With nothing remembered no tax system is selected, so the current text is empty, while the
    // contact kind still falls on its first item.
    QTest::newRow("first start") << Tags() << ""
                                 << "Телефон покупателя";
    // The remembered "4" is the value of an item and not its index: it selects the third tax
    // system. The contact without an @ is shown as a phone.
    QTest::newRow("phone") << Tags {{1055, "4"}, {1008, "+79990001122"}}
                           << "Упрощенная доход минус расход"
                           << "Телефон покупателя";
    QTest::newRow("e-mail") << Tags {{1055, "32"}, {1008, "buyer@example.com"}}
                            << "Патентная система"
                            << "Email покупателя";
    // The contact "a@b" is enough to be taken for an e-mail, so no full address is required for
    // the choice.
    QTest::newRow("every text") << Tags {{1055, "1"},        {1008, "a@b"},   {1085, "Имя"},
                                         {1086, "Значение"}, {1192, "БСО-7"}, {1197, "кг"}}
                                << "Общая"
                                << "Email покупателя";
    // The values are single bits, and 3 = 1 | 2 is the value of no item. Nothing is selected then,
    // as on a first start, instead of the nearest item.
    QTest::newRow("a tax system no item has") << Tags {{1055, "3"}} << ""
                                              << "Телефон покупателя";
}

void TestCashForm::rememberedValuesAreRestored()
{
    QFETCH(Tags, remembered);
    QFETCH(QString, taxSystem);
    QFETCH(QString, contactKind);

    FrCfgSettings settings;
    // The history must be complete before the rig is built, because the fields are filled while
    // the page is set up.
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
        settings.setRekvHistory(it.key(), QString::fromUtf8(it.value()));

    CashPageRig rig;
    QCOMPARE(rig.widget<QComboBox>("cbFiscalSystem")->currentText(), taxSystem);
    QCOMPARE(rig.widget<QComboBox>("cbPhoneOrEmail")->currentText(), contactKind);
    // Tag 1055 is left out because it is shown by the combo checked above and not by a line edit.
    const std::pair<int, const char *> fields[] = {{1008, "lePhoneOrEmail"},
                                                   {1085, "leAddRekvName"},
                                                   {1086, "leAddRekvValue"},
                                                   {1192, "leAddBsoRekv"},
                                                   {1197, "lePositionEdinica"}};
    // A tag missing from the row gives an empty string, so this also checks that fields with
    // nothing remembered stay empty. In the "phone" row only lePhoneOrEmail may hold text.
    for (const auto &[tag, name] : fields)
        QCOMPARE(rig.widget<QLineEdit>(name)->text(), QString::fromUtf8(remembered.value(tag)));
}

void TestCashForm::agentView_data()
{
    QTest::addColumn<int>("agentKind");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<QString>("summary");

    // The data are the same in every row, so an empty kind must hide them behind the "not set"
    // text even though they are stored.
    QTest::newRow("none") << 0 << "не задано"
                          << "не задано";
    // The bank payment agent brings in the transfer operator and the agent's operation, but not
    // the receiving operator's phone. The INN of ten digits is shown with its padding to twelve
    // characters.
    QTest::newRow("bank payment agent")
            << 0x01 << "Банк пл агент"
            << "Оператор перевода[OP, телефон: +71, адрес: ADR, ИНН: 7700000000  ], "
               "Платежный агент[телефон:+72, операция: OPN]";
    QTest::newRow("payment agent")
            << 0x04 << "пл агент"
            << "Платежный агент[телефон:+72], Телефон оператора по приему платежей: +73";
    QTest::newRow("attorney")
            << 0x10 << "повер"
            << "Платежный агент[телефон:+72], Телефон оператора по приему платежей: +73";
    // 0x7F sets all seven bits, from 0x01 to 0x40, and the names are listed from the lowest bit
    // up. The summary joins the parts of the rows above without repeating the agent it shares with
    // them.
    QTest::newRow("every kind")
            << 0x7F << "Банк пл агент, Банк пл суб, пл агент, пл субагент, повер, комис, агент"
            << "Оператор перевода[OP, телефон: +71, адрес: ADR, ИНН: 7700000000  ], "
               "Платежный агент[телефон:+72, операция: OPN], "
               "Телефон оператора по приему платежей: +73";
}

void TestCashForm::agentView()
{
    QFETCH(int, agentKind);
    QFETCH(QString, kindText);
    QFETCH(QString, summary);

    FrCfgSettings settings;
    // Kind and data are stored separately, and the kind decides which of the data the summary
    // shows.
    settings.setPositionAgentKind(agentKind);
    settings.setPositionAgentData(cashtest::sampleAgent());

    CashPageRig rig;
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    QCOMPARE(rig.widget<QLineEdit>("lePositionAgentKind")->text(), kindText);
    const auto *info = rig.widget<QLineEdit>("lePositionAgentInfo");
    QCOMPARE(info->text(), summary);
    // A long summary does not fit the field. With the cursor at 0 the field shows its beginning
    // and not its end.
    QCOMPARE(info->cursorPosition(), 0);
    // The array mixes labels, edits, a button and a combo, so they are looked up as QWidget, which
    // is all that isEnabled() needs.
    for (const char *name : AgentControls)
        QVERIFY2(rig.widget<QWidget>(name)->isEnabled() == (agentKind != 0), name);
    // isVisible() is true only if all parents are visible too, so the check depends on both tabs
    // having been opened above.
    QCOMPARE(rig.widget<QWidget>("wgPosProviderParams")->isVisible(), agentKind != 0);
    // Enabled even with no kind set, as it is the way to choose the first one.
    QVERIFY(rig.widget<QWidget>("pbChangeAgentKind")->isEnabled());
}

void TestCashForm::resetAgentKindIsStored()
{
    FrCfgSettings().setPositionAgentKind(0x04);
    AgentData agent;
    agent.setPayAgentPhone(QStringLiteral("+7222"));
    FrCfgSettings().setPositionAgentData(agent);

    CashPageRig rig;
    rig.showTab("tabRegPosition");
    rig.showTab("tab_4");
    // Makes sure the supplier was enabled before the reset. Otherwise the check that it is
    // disabled afterwards would prove nothing.
    QVERIFY(rig.widget<QWidget>("cbPosProviderName")->isEnabled());
    rig.click("pbResetAgentKind");
    QCOMPARE(rig.widget<QLineEdit>("lePositionAgentKind")->text(), QStringLiteral("не задано"));
    QCOMPARE(rig.widget<QLineEdit>("lePositionAgentInfo")->text(), QStringLiteral("не задано"));
    QVERIFY(!rig.widget<QWidget>("cbPosProviderName")->isEnabled());
    QVERIFY(!rig.widget<QWidget>("wgPosProviderParams")->isVisible());
    // The reset is in the settings right after the click, without a position being registered or
    // the page being closed.
    QCOMPARE(FrCfgSettings().positionAgentKind(), 0);
    // The agent's data stay for the next agent.
    QCOMPARE(FrCfgSettings().positionAgentData().payAgentPhone(), QStringLiteral("+7222"));
}

// The moc include after it supplies the meta-object code for the class, which is defined in this
// source file.
VENTRIX_TEST_MAIN(TestCashForm)
#include "tst_cashform.moc"
