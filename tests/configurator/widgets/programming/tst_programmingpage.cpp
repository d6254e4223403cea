// The programming page in the main window against the scripted fiscal core: each tab loads
// and writes its own list, the tables' edits and markers, the tax table with its fill
// buttons, the wait box, and what the user is told when something is not written.

#include "tableuser.h"

#include "support/busobjects.h"
#include "support/cuttexts.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "ui/waitmessagewidget.h"
#include "widgets/programming/programmingmodetabswidget.h"

#include "relayd/relaydobject.h"
#include "taxpapers/checkdiscount.h"
#include "zunderclient/vorntaxmap.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QString TestClient = QStringLiteral("programmingtest");
const QString WaitText = QStringLiteral("Setting fr to programming mode");

// The scripted fiscal core's lists. Fields the tables do not show must come back unchanged.
QVariantList cashierMaps()
{
    return {QVariantMap {{QStringLiteral("number"), 1},
                         {QStringLiteral("inn"), QStringLiteral("500100732259")},
                         {QStringLiteral("password"), 58},
                         {QStringLiteral("name"), QStringLiteral("Кассир")},
                         {QStringLiteral("position"), QStringLiteral("старший")}},
            QVariantMap {{QStringLiteral("number"), 4},
                         {QStringLiteral("inn"), QString()},
                         {QStringLiteral("password"), 30},
                         {QStringLiteral("name"), QStringLiteral("Иванова И.И.")}}};
}

QVariantList sectionMaps()
{
    return {QVariantMap {{QStringLiteral("tax"), 1},
                         {QStringLiteral("name"), QStringLiteral("Молочный")}},
            QVariantMap {{QStringLiteral("tax"), 0}, {QStringLiteral("name"), QString()}},
            QVariantMap {{QStringLiteral("tax"), 7},
                         {QStringLiteral("name"), QStringLiteral("Хлеб")}}};
}

QVariantList discountMaps()
{
    fiscal::CheckDiscount discount;
    discount.setType(1);
    discount.setName(QStringLiteral("СКИДКА"));
    discount.setPercent(true);
    discount.setValue(qtkit::FixNumber(100, 500));
    fiscal::CheckDiscount surcharge;
    surcharge.setType(2);
    surcharge.setName(QStringLiteral("НАДБАВКА"));
    surcharge.setIsDiscount(false);
    return {discount.toMap(), surcharge.toMap()};
}

// What the tab at each index reads and writes, and the key of its list.
struct TabCalls
{
    QString get;
    QString set;
    QString key;
    QVariantList list;
};

TabCalls tabCalls(int tab)
{
    switch (tab) {
    case 0:
        return {QStringLiteral("getcashiers"), QStringLiteral("setcashiers"),
                QStringLiteral("cashiers"), cashierMaps()};
    case 1:
        return {QStringLiteral("getsections"), QStringLiteral("setsections"),
                QStringLiteral("sections"), sectionMaps()};
    }
    return {QStringLiteral("getdiscounts"), QStringLiteral("setdiscounts"),
            QStringLiteral("discounts"), discountMaps()};
}

const char *viewName(int tab)
{
    static const char *const names[] = {"tvCashmanList", "tvSections", "tvDiscounts"};
    return names[tab];
}

const char *editorName(int tab)
{
    static const char *const names[]
            = {"wgtCashmanEditor", "wgtSectionsEditor", "wgtDiscountAddEditor"};
    return names[tab];
}

core::VornTaxMap taxMap(const QList<uint> &rates)
{
    core::VornTaxMap map;
    for (int i = 0; i < rates.size(); ++i)
        map.setRate(quint8(i + 1), fiscal::TaxRate(rates.at(i)));
    return map;
}

// The fiscal core's tax table before each test: rate 0 for tax number 6.
const QList<uint> StoredRates = {5, 2, 1, 6, 4, 0};

// The fiscal core's tax table object, as it keeps it on the bus.
bus::RelaydObject taxMapObject(const QVariantMap &content)
{
    return storedBusObject(QLatin1String(core::VornTaxMap::OBJECT_NAME), content,
                           QStringLiteral("zunder"));
}

bool publishTaxMap(const core::VornTaxMap &map)
{
    return publishBusObject(taxMapObject(map.toMap()), TestClient);
}

core::VornTaxMap storedTaxMap()
{
    bus::RelaydObject object;
    core::VornTaxMap map;
    if (!loadBusObject(QLatin1String(core::VornTaxMap::OBJECT_NAME), TestClient, object)
        || !map.setMap(object.content())) {
        // No rate at all: never equal to a map a test expects.
        return taxMap({0, 0, 0, 0, 0, 0});
    }
    return map;
}

// Lists compared as they travel, whatever number types the bus gave back.
QJsonValue asJson(const QVariant &value)
{
    return QJsonValue::fromVariant(value);
}

QVariantMap errorAnswer()
{
    return {{QStringLiteral("message"),
             QVariantMap {{QStringLiteral("result"), 0x7A},
                          {QStringLiteral("resultDescription"), QStringLiteral("refused")}}}};
}

const QStringList ListNames = {QStringLiteral("Список кассиров"), QStringLiteral("Список отделов"),
                               QStringLiteral("Список скидок и наценок")};

// Why a request failed, as the user reads it: the fiscal core's refusal (errorAnswer and
// the scripted refusals say "refused") or its silence.
QString coreCause(bool answered)
{
    return answered ? QStringLiteral("Фискальное ядро отказало: refused")
                    : QStringLiteral("Фискальное ядро не ответило");
}

// What the user must read about the tab's list that was not written or loaded: its name,
// what became of it, why, and the button to press then; for the sections, the tax table's
// fate too.
QStringList notLoadedYet(int tab)
{
    QStringList parts {ListNames.at(tab), QStringLiteral("ещё не загружен"),
                       QStringLiteral("\"Обновить\"")};
    if (tab == 1)
        parts << QStringLiteral("Таблица налогов не записана");
    return parts;
}

// answered: the fiscal core refused, and pressing again would only meet its refusal again,
// so the button is not named.
QStringList notSaved(int tab, bool answered)
{
    QStringList parts {ListNames.at(tab), QStringLiteral("не записан"),
                       QStringLiteral("остались в таблице"), coreCause(answered)};
    if (!answered)
        parts << QStringLiteral("\"Записать\"");
    if (tab == 1)
        parts << QStringLiteral("Таблица налогов не записана");
    return parts;
}

QStringList notFetched(int tab, bool answered)
{
    QStringList parts {ListNames.at(tab), QStringLiteral("не загружен"), QStringLiteral("очищена"),
                       coreCause(answered)};
    if (!answered)
        parts << QStringLiteral("\"Обновить\"");
    if (tab == 1)
        parts << QStringLiteral("Таблица налогов не загружена");
    return parts;
}

// The parts that the text lacks.
QStringList missing(const QString &text, const QStringList &parts)
{
    QStringList lacking;
    for (const QString &part : parts) {
        if (!text.contains(part))
            lacking << part;
    }
    return lacking;
}

// What the six tax combos show when no tax table was loaded.
const QStringList EmptyTaxCombos
        = {QString(), QString(), QString(), QString(), QString(), QString()};

} // namespace

class TestProgrammingPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmptyOnTheCashiersTab();
    void switchingTabsLoadsNothing();
    void refreshLoadsTheShownTabOnly_data();
    void refreshLoadsTheShownTabOnly();
    void editShowsTheMarker_data();
    void editShowsTheMarker();
    void passwordIsTypedMaskedAndLimited_data();
    void passwordIsTypedMaskedAndLimited();
    void saveSendsTheWholeList_data();
    void saveSendsTheWholeList();
    void failedSaveKeepsTheEditsAndSaysSo_data();
    void failedSaveKeepsTheEditsAndSaysSo();
    void saveWithoutALoadSendsNothing_data();
    void saveWithoutALoadSendsNothing();
    void failedLoadIsSaidAndShowsNoRows_data();
    void failedLoadIsSaidAndShowsNoRows();
    void refreshOverUnsavedEditsAsks_data();
    void refreshOverUnsavedEditsAsks();
    void closingOverUnsavedEditsAsks_data();
    void closingOverUnsavedEditsAsks();
    void sectionsShowRatesAndTheTaxTable();
    void rateEditorShowsEveryRateWhole();
    void fillButtonsChangeOnlyTheCombos_data();
    void fillButtonsChangeOnlyTheCombos();
    void taxTableIsWrittenOnlyWhenItWasRead();
    void waitBoxIsClosedInEveryOutcome_data();
    void waitBoxIsClosedInEveryOutcome();
    // Stops the broker: keep it last.
    void failedTaxTableWriteIsReported();

private:
    template<typename T>
    T *child(const char *name) const
    {
        // Other pages use the same names: the programming page's own widgets come first.
        const QWidget *page = m_window->findChild<QWidget *>(QStringLiteral("pageProgMode"));
        T *found = page ? page->findChild<T *>(QLatin1String(name)) : nullptr;
        if (!found)
            found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("No %s", name);
        return found;
    }
    // The report page has a "tabWidget" too.
    QTabWidget *tabs() const
    {
        return child<QWidget>("pageProgMode")->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    }
    QTableView *view(int tab) const { return child<QTableView>(viewName(tab)); }
    // The marker of the tab's editor is shown.
    bool markerShown(int tab) const;
    QLabel *marker(int tab) const
    {
        return child<QWidget>(editorName(tab))
                ->findChild<QLabel *>(QStringLiteral("lvEditDescription"));
    }
    QList<QComboBox *> taxCombos() const;
    QStringList taxTexts() const;
    void click(const char *button) const;
    // A new main window on the programming page.
    void showWindow();
    // Shows the tab and loads it.
    bool load(int tab) const;
    QStringList received() const;
    bus::RelaydCommand lastReceived(const QString &name) const;

    ZunderBusRig m_bus;
    std::unique_ptr<MainWindow> m_window;
};

bool TestProgrammingPage::markerShown(int tab) const
{
    auto *editor = child<QWidget>(editorName(tab));
    auto *icon = editor->findChild<QLabel *>(QStringLiteral("lvEditDescriptionIcon"));
    auto *text = editor->findChild<QLabel *>(QStringLiteral("lvEditDescription"));
    // The two labels come and go together.
    return !icon->isHidden() && !text->isHidden();
}

QList<QComboBox *> TestProgrammingPage::taxCombos() const
{
    QList<QComboBox *> combos;
    for (const char *name : {"cbTax1", "cbTax2", "cbTax3", "cbTax4", "cbTax5", "cbTax6"})
        combos.append(child<QComboBox>(name));
    return combos;
}

QStringList TestProgrammingPage::taxTexts() const
{
    QStringList texts;
    for (QComboBox *combo : taxCombos())
        texts.append(combo->currentText());
    return texts;
}

void TestProgrammingPage::click(const char *button) const
{
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
}

bool TestProgrammingPage::load(int tab) const
{
    if (!tableuser::showTab(tabs(), tab))
        return false;
    click("pbRefresh");
    return view(tab)->model()->rowCount() > 0;
}

QStringList TestProgrammingPage::received() const
{
    QStringList names;
    for (const bus::RelaydCommand &command : m_bus.zunder.received())
        names.append(command.name());
    return names;
}

bus::RelaydCommand TestProgrammingPage::lastReceived(const QString &name) const
{
    const QList<bus::RelaydCommand> commands = m_bus.zunder.received();
    for (auto it = commands.crbegin(); it != commands.crend(); ++it) {
        if (it->name() == name)
            return *it;
    }
    return bus::RelaydCommand();
}

void TestProgrammingPage::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void TestProgrammingPage::init()
{
    for (int tab = 0; tab < 3; ++tab) {
        const TabCalls calls = tabCalls(tab);
        m_bus.zunder.answer(calls.get, calls.key, {{calls.key, calls.list}});
        m_bus.zunder.answer(calls.set, calls.key, {});
    }
    QVERIFY(publishTaxMap(taxMap(StoredRates)));
    m_bus.zunder.clearReceived();
    ventrixtest::prompts().clear();
    ventrixtest::scriptedRegister().forget();
    showWindow();
}

void TestProgrammingPage::showWindow()
{
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(child<QToolButton>("pbProgMode"), Qt::LeftButton);
    QCOMPARE(child<QWidget>("pageProgMode")->isVisible(), true);
}

void TestProgrammingPage::cleanup()
{
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
    // Everything goes over the bus; the register is never asked.
    QVERIFY(ventrixtest::scriptedRegister().codes().isEmpty());
}

void TestProgrammingPage::startsEmptyOnTheCashiersTab()
{
    QVERIFY(qobject_cast<ProgrammingModeTabsWidget *>(child<QWidget>("pageProgMode")));
    QTabWidget *tabWidget = tabs();
    QCOMPARE(tabWidget->count(), 3);
    QCOMPARE(tabWidget->currentIndex(), 0);
    const QStringList pages
            = {QStringLiteral("tabCashmansBox"), QStringLiteral("tabSectionsEditor"),
               QStringLiteral("tabDiscountAdd")};
    const QStringList titles = {QStringLiteral("Кассиры"), QStringLiteral("Отделы и налоги"),
                                QStringLiteral("Скидки/Наценки")};
    for (int tab = 0; tab < 3; ++tab) {
        QCOMPARE(tabWidget->widget(tab)->objectName(), pages.at(tab));
        QCOMPARE(tabWidget->tabText(tab), titles.at(tab));
        QVERIFY(tabWidget->widget(tab)->isAncestorOf(child<QWidget>(editorName(tab))));
        QCOMPARE(view(tab)->model()->rowCount(), 0);
        // Before the first load the titles alone decide the widths: none may be cut off.
        // The last column takes the rest of the table.
        const QHeaderView *header = view(tab)->horizontalHeader();
        for (int column = 0; column < header->count() - 1; ++column)
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(header->model()->headerData(column, Qt::Horizontal).toString()));
        QVERIFY(!markerShown(tab));
        QVERIFY(marker(tab)->text().contains(QStringLiteral("\"Записать\"")));
    }
    QCOMPARE(child<QPushButton>("pbRefresh")->text(), QStringLiteral("Обновить"));
    QCOMPARE(child<QPushButton>("pbSend")->text(), QStringLiteral("Записать"));
    // Other pages of the window have a "groupBox" too.
    QCOMPARE(child<QWidget>("pageProgMode")
                     ->findChild<QGroupBox *>(QStringLiteral("groupBox"))
                     ->title(),
             QStringLiteral("Таблица налогов"));
    QCOMPARE(child<QPushButton>("pbFfd10")->text(),
             QStringLiteral("Заполнить как у ВОРН для ФФД 1.0"));
    QCOMPARE(child<QPushButton>("pbFfd105")->text(),
             QStringLiteral("Заполнить как у ВОРН для ФФД 1.05"));

    const QStringList rates = {QStringLiteral("НДС 18%"),
                               QStringLiteral("НДС 10%"),
                               QStringLiteral("Сумма НДС чека по расч. ставке 18/118"),
                               QStringLiteral("Сумма НДС чека по расч. ставке 10/110"),
                               QStringLiteral("НДС 0%"),
                               QStringLiteral("НДС не облагается")};
    for (QComboBox *combo : taxCombos()) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        QCOMPARE(items, rates);
        // No rate before the fiscal core's table is read.
        QCOMPARE(combo->currentIndex(), -1);
    }
    QVERIFY(m_bus.zunder.received().isEmpty());
}

void TestProgrammingPage::switchingTabsLoadsNothing()
{
    for (int tab : {1, 2, 0}) {
        QVERIFY(tableuser::showTab(tabs(), tab));
        QCOMPARE(view(tab)->model()->rowCount(), 0);
    }
    QVERIFY(m_bus.zunder.received().isEmpty());
}

void TestProgrammingPage::refreshLoadsTheShownTabOnly_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("rows");

    QTest::newRow("cashiers") << 0 << 2;
    QTest::newRow("sections") << 1 << 3;
    QTest::newRow("discounts") << 2 << 2;
}

void TestProgrammingPage::refreshLoadsTheShownTabOnly()
{
    QFETCH(int, tab);
    QFETCH(int, rows);
    QVERIFY(load(tab));
    QCOMPARE(view(tab)->model()->rowCount(), rows);
    QCOMPARE(received(), QStringList {tabCalls(tab).get});
    QVERIFY(!markerShown(tab));
    for (int other = 0; other < 3; ++other) {
        if (other != tab)
            QCOMPARE(view(other)->model()->rowCount(), 0);
    }
    QVERIFY(ventrixtest::prompts().prompts().isEmpty());
}

void TestProgrammingPage::editShowsTheMarker_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Typed into a text editor, or chosen in a list editor.
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("cashier name") << 0 << 1 << 2 << false << "Петрова П.П., кассир"
                                  << "Петрова П.П., кассир";
    QTest::newRow("cashier name unchanged") << 0 << 0 << 2 << false << "Кассир"
                                            << "Кассир";
    QTest::newRow("cashier INN emptied") << 0 << 0 << 0 << false << ""
                                         << "";
    QTest::newRow("section rate") << 1 << 1 << 0 << true << "НДС 10%"
                                  << "НДС 10%";
    QTest::newRow("section rate unchanged") << 1 << 0 << 0 << true << "НДС 18%"
                                            << "НДС 18%";
    QTest::newRow("section rate longer than the column")
            << 1 << 0 << 0 << true << "Сумма НДС чека по расч. ставке 18/118"
            << "Сумма НДС чека по расч. ставке 18/118";
    QTest::newRow("section name") << 1 << 2 << 1 << false << "Хлеб и выпечка"
                                  << "Хлеб и выпечка";
    QTest::newRow("to surcharge") << 2 << 0 << 0 << true << "false"
                                  << "НАЦЕНКА";
    QTest::newRow("to discount") << 2 << 1 << 0 << true << "true"
                                 << "СКИДКА";
    QTest::newRow("discount name") << 2 << 1 << 1 << false << "Наценка ночью"
                                   << "Наценка ночью";
}

void TestProgrammingPage::editShowsTheMarker()
{
    QFETCH(int, tab);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, choose);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QVERIFY(load(tab));
    QVERIFY(!markerShown(tab));

    QTableView *table = view(tab);
    if (choose) {
        // The toolkit's editor of a yes-or-no value names its items in English.
        const QString item = value == QLatin1String("true")    ? QStringLiteral("True")
                             : value == QLatin1String("false") ? QStringLiteral("False")
                                                               : value;
        QVERIFY(tableuser::chooseInCell(table, row, column, item));
    } else {
        QVERIFY(tableuser::typeIntoCell(table, row, column, value));
    }
    QCOMPARE(tableuser::cellText(table, row, column), shown);
    // Shown whole, not elided: a column sized to its cells is as wide as they ask (the last
    // one takes what room the table has).
    const int needed = static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column);
    if (column < table->model()->columnCount() - 1) {
        QVERIFY2(table->columnWidth(column) >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(table->columnWidth(column)).arg(needed)));
    }
    QVERIFY(markerShown(tab));
    QCOMPARE(ventrixtest::cutTexts(marker(tab)), QStringList());
    // The edit redraws the whole table: no cell stays current or selected.
    QVERIFY(!table->currentIndex().isValid());
    QVERIFY(!table->selectionModel()->hasSelection());
    QCOMPARE(table->model()->rowCount(), tabCalls(tab).list.size());
    // Nothing is written before "Записать".
    QCOMPARE(received(), QStringList {tabCalls(tab).get});
}

void TestProgrammingPage::passwordIsTypedMaskedAndLimited_data()
{
    QTest::addColumn<QString>("typed");
    // The editor took the text and closed.
    QTest::addColumn<bool>("committed");
    QTest::addColumn<uint>("stored");

    QTest::newRow("four digits") << "4321" << true << 4321u;
    QTest::newRow("eight digits") << "99999999" << true << 99999999u;
    QTest::newRow("a ninth digit is not taken") << "123456789" << true << 12345678u;
    QTest::newRow("letters are not taken") << "12ab3" << true << 123u;
    QTest::newRow("zero") << "0" << true << 0u;
    QTest::newRow("empty is not taken") << "" << false << 58u;
}

void TestProgrammingPage::passwordIsTypedMaskedAndLimited()
{
    QFETCH(QString, typed);
    QFETCH(bool, committed);
    QFETCH(uint, stored);
    QVERIFY(load(0));
    QTableView *table = view(0);
    const QString mask(6, QChar(0x2022));
    QCOMPARE(tableuser::cellText(table, 0, 1), mask);
    QCOMPARE(tableuser::cellText(table, 1, 1), mask);

    auto *editor = qobject_cast<QLineEdit *>(tableuser::openEditor(table, 0, 1));
    QVERIFY(editor);
    QCOMPARE(editor->echoMode(), QLineEdit::Password);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!table->indexWidget(table->model()->index(0, 1)));

    QCOMPARE(tableuser::typeIntoCell(table, 0, 1, typed), committed);
    if (!committed) {
        // The user gives up.
        QTest::keyClick(table->indexWidget(table->model()->index(0, 1)), Qt::Key_Escape);
        QVERIFY(!table->indexWidget(table->model()->index(0, 1)));
    }
    QCOMPARE(table->model()->index(0, 1).data(Qt::EditRole).toUInt(), stored);
    QCOMPARE(tableuser::cellText(table, 0, 1), mask);
    QCOMPARE(markerShown(0), committed);

    click("pbSend");
    const QVariantList sent = lastReceived(QStringLiteral("setcashiers"))
                                      .params()
                                      .value(QStringLiteral("cashiers"))
                                      .toList();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.first().toMap().value(QStringLiteral("password")).toUInt(), stored);
}

void TestProgrammingPage::saveSendsTheWholeList_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    // The fiscal core's calls of "Записать".
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("cashiers, not read back")
            << 0 << 1 << 2 << "name"
            << "Иванова И.И., кассир" << QStringList {QStringLiteral("setcashiers")};
    QTest::newRow("sections, read back")
            << 1 << 2 << 1 << "name"
            << "Выпечка"
            << QStringList {QStringLiteral("setsections"), QStringLiteral("getsections")};
    QTest::newRow("discounts, read back")
            << 2 << 0 << 1 << "name"
            << "Скидка пенсионерам"
            << QStringList {QStringLiteral("setdiscounts"), QStringLiteral("getdiscounts")};
}

void TestProgrammingPage::saveSendsTheWholeList()
{
    QFETCH(int, tab);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QStringList, calls);
    QVERIFY(load(tab));
    QVERIFY(tableuser::typeIntoCell(view(tab), row, column, name));
    QVERIFY(markerShown(tab));
    m_bus.zunder.clearReceived();

    click("pbSend");
    QCOMPARE(received(), calls);
    const TabCalls tabCall = tabCalls(tab);
    QVariantList expected = tabCall.list;
    QVariantMap edited = expected.at(row).toMap();
    edited.insert(key, name);
    expected[row] = edited;
    // Every row, changed or not, with the fields the table does not show.
    QCOMPARE(asJson(lastReceived(tabCall.set).params().value(tabCall.key)), asJson(expected));
    QVERIFY(!markerShown(tab));
    QVERIFY(ventrixtest::prompts().prompts().isEmpty());
}

void TestProgrammingPage::failedSaveKeepsTheEditsAndSaysSo_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("answered");

    QTest::newRow("cashiers refused") << 0 << 0 << 2 << true;
    QTest::newRow("cashiers unanswered") << 0 << 0 << 2 << false;
    QTest::newRow("sections refused") << 1 << 0 << 1 << true;
    QTest::newRow("discounts refused") << 2 << 1 << 1 << true;
}

void TestProgrammingPage::failedSaveKeepsTheEditsAndSaysSo()
{
    QFETCH(int, tab);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, answered);
    const TabCalls calls = tabCalls(tab);
    if (answered)
        m_bus.zunder.refuse(calls.set, 0x7A, QStringLiteral("refused"));
    else
        m_bus.zunder.ignore(calls.set);
    QVERIFY(load(tab));
    if (tab == 1)
        QVERIFY(tableuser::chooseItem(taxCombos().first(), QStringLiteral("НДС 0%")));
    const QString edit = QStringLiteral("Не записано");
    QVERIFY(tableuser::typeIntoCell(view(tab), row, column, edit));
    m_bus.zunder.clearReceived();

    std::optional<ZunderWaits> silence;
    if (!answered)
        silence.emplace(ZunderWaits::SilenceMs);
    click("pbSend");
    silence.reset();
    // Not read back: the fiscal core's list would replace the edits.
    QCOMPARE(received(), QStringList {calls.set});
    QCOMPARE(tableuser::cellText(view(tab), row, column), edit);
    QVERIFY(markerShown(tab));
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt prompt = ventrixtest::prompts().last();
    QCOMPARE(prompt.icon, QMessageBox::Warning);
    QCOMPARE(prompt.title, QStringLiteral("Внимание"));
    QVERIFY2(missing(prompt.text, notSaved(tab, answered)).isEmpty(), qPrintable(prompt.text));
    // The tax table goes only with sections that were written.
    QCOMPARE(storedTaxMap(), taxMap(StoredRates));

    // The next attempt, answered, writes the edits.
    m_bus.zunder.answer(calls.set, calls.key, {});
    click("pbSend");
    QCOMPARE(lastReceived(calls.set)
                     .params()
                     .value(calls.key)
                     .toList()
                     .at(row)
                     .toMap()
                     .value(QStringLiteral("name"))
                     .toString(),
             edit);
    QVERIFY(!markerShown(tab));
    QCOMPARE(ventrixtest::prompts().count(), 1);
}

void TestProgrammingPage::saveWithoutALoadSendsNothing_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("failedLoad");

    QTest::newRow("cashiers, never loaded") << 0 << false;
    QTest::newRow("sections, never loaded") << 1 << false;
    QTest::newRow("discounts, never loaded") << 2 << false;
    QTest::newRow("cashiers, load refused") << 0 << true;
    QTest::newRow("sections, load refused") << 1 << true;
    QTest::newRow("discounts, load refused") << 2 << true;
}

void TestProgrammingPage::saveWithoutALoadSendsNothing()
{
    QFETCH(int, tab);
    QFETCH(bool, failedLoad);
    const TabCalls calls = tabCalls(tab);
    QVERIFY(tableuser::showTab(tabs(), tab));
    if (failedLoad) {
        m_bus.zunder.refuse(calls.get, 0x7A, QStringLiteral("refused"));
        click("pbRefresh");
        QCOMPARE(received(), QStringList {calls.get});
        QCOMPARE(view(tab)->model()->rowCount(), 0);
        m_bus.zunder.clearReceived();
        // The failed load has said so.
        QCOMPARE(ventrixtest::prompts().count(), 1);
        ventrixtest::prompts().clear();
    }

    click("pbSend");
    // An empty list would clear what the fiscal core holds.
    QVERIFY(m_bus.zunder.received().isEmpty());
    QCOMPARE(storedTaxMap(), taxMap(StoredRates));
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Внимание"));
    const QString said = ventrixtest::prompts().last().text;
    QVERIFY2(missing(said, notLoadedYet(tab)).isEmpty(), qPrintable(said));
}

void TestProgrammingPage::failedLoadIsSaidAndShowsNoRows_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("answered");

    for (int tab = 0; tab < 3; ++tab) {
        QTest::addRow("%s refused", editorName(tab)) << tab << true;
        QTest::addRow("%s unanswered", editorName(tab)) << tab << false;
    }
}

// The rows of an earlier load must not pass for the fiscal core's list once a load failed:
// they go, the user is told, and "Записать" refuses as before the first load.
void TestProgrammingPage::failedLoadIsSaidAndShowsNoRows()
{
    QFETCH(int, tab);
    QFETCH(bool, answered);
    const TabCalls calls = tabCalls(tab);
    QVERIFY(load(tab));
    if (answered)
        m_bus.zunder.refuse(calls.get, 0x7A, QStringLiteral("refused"));
    else
        m_bus.zunder.ignore(calls.get);
    m_bus.zunder.clearReceived();

    std::optional<ZunderWaits> silence;
    if (!answered)
        silence.emplace(ZunderWaits::SilenceMs);
    click("pbRefresh");
    silence.reset();
    // The tax table is not asked for sections that could not be read.
    QCOMPARE(received(), QStringList {calls.get});
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt prompt = ventrixtest::prompts().last();
    QCOMPARE(prompt.icon, QMessageBox::Warning);
    QCOMPARE(prompt.title, QStringLiteral("Внимание"));
    QVERIFY2(missing(prompt.text, notFetched(tab, answered)).isEmpty(), qPrintable(prompt.text));
    QCOMPARE(view(tab)->model()->rowCount(), 0);
    QVERIFY(!markerShown(tab));
    if (tab == 1)
        QCOMPARE(taxTexts(), EmptyTaxCombos);
    for (WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>())
        QVERIFY(!box->isVisible());

    m_bus.zunder.clearReceived();
    click("pbSend");
    QVERIFY(m_bus.zunder.received().isEmpty());
    QCOMPARE(storedTaxMap(), taxMap(StoredRates));
    QCOMPARE(ventrixtest::prompts().count(), 2);
    QVERIFY2(missing(ventrixtest::prompts().last().text, notLoadedYet(tab)).isEmpty(),
             qPrintable(ventrixtest::prompts().last().text));

    // Once the fiscal core answers again, "Обновить" brings the list back.
    m_bus.zunder.answer(calls.get, calls.key, {{calls.key, calls.list}});
    QVERIFY(load(tab));
    QCOMPARE(view(tab)->model()->rowCount(), calls.list.size());
    QCOMPARE(ventrixtest::prompts().count(), 2);
}

void TestProgrammingPage::refreshOverUnsavedEditsAsks_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("answer");

    for (int tab = 0; tab < 3; ++tab) {
        const int row = tab == 1 ? 2 : 1;
        const int column = tab == 0 ? 2 : 1;
        QTest::addRow("%s, yes", editorName(tab)) << tab << row << column << int(QMessageBox::Yes);
        QTest::addRow("%s, no", editorName(tab)) << tab << row << column << int(QMessageBox::No);
    }
}

void TestProgrammingPage::refreshOverUnsavedEditsAsks()
{
    QFETCH(int, tab);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, answer);
    QVERIFY(load(tab));
    const QString loaded = tableuser::cellText(view(tab), row, column);
    const QString edit = QStringLiteral("Ещё не записано");
    QVERIFY(tableuser::typeIntoCell(view(tab), row, column, edit));
    QVERIFY(markerShown(tab));
    m_bus.zunder.clearReceived();

    ventrixtest::prompts().answerNext(QMessageBox::StandardButton(answer));
    click("pbRefresh");
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt prompt = ventrixtest::prompts().last();
    QCOMPARE(prompt.icon, QMessageBox::Question);
    QCOMPARE(prompt.title, QStringLiteral("Внимание"));
    QVERIFY2(missing(prompt.text, {ListNames.at(tab), QStringLiteral("Изменения будут потеряны")})
                     .isEmpty(),
             qPrintable(prompt.text));
    QCOMPARE(prompt.buttons, QMessageBox::Yes | QMessageBox::No);
    // Enter alone keeps the edits.
    QCOMPARE(prompt.defaultButton, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        QCOMPARE(received(), QStringList {tabCalls(tab).get});
        QCOMPARE(tableuser::cellText(view(tab), row, column), loaded);
        QVERIFY(!markerShown(tab));
    } else {
        QVERIFY(m_bus.zunder.received().isEmpty());
        QCOMPARE(tableuser::cellText(view(tab), row, column), edit);
        QVERIFY(markerShown(tab));
        // The edits are still there to be written.
        click("pbSend");
        QCOMPARE(lastReceived(tabCalls(tab).set)
                         .params()
                         .value(tabCalls(tab).key)
                         .toList()
                         .at(row)
                         .toMap()
                         .value(QStringLiteral("name"))
                         .toString(),
                 edit);
        QCOMPARE(ventrixtest::prompts().count(), 1);
    }
}

void TestProgrammingPage::closingOverUnsavedEditsAsks_data()
{
    QTest::addColumn<QString>("edit");
    // The answer; none is a user who presses Enter or Escape.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");

    QTest::newRow("no edits") << "none" << int(QMessageBox::NoButton) << false;
    QTest::newRow("edits kept by default")
            << "written to the table" << int(QMessageBox::NoButton) << true;
    QTest::newRow("edits dropped") << "written to the table" << int(QMessageBox::Yes) << true;
    // Still in its cell's editor when the window's close is pressed.
    QTest::newRow("edit still being typed") << "in its cell" << int(QMessageBox::NoButton) << true;
}

// Before, the window closed over edits not written, which "Обновить" asks about.
void TestProgrammingPage::closingOverUnsavedEditsAsks()
{
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    constexpr int Row = 1;
    constexpr int Column = 2;
    QVERIFY(load(0));
    const QString typed = QStringLiteral("Ещё не записано");
    if (edit == QLatin1String("written to the table")) {
        QVERIFY(tableuser::typeIntoCell(view(0), Row, Column, typed));
    } else if (edit == QLatin1String("in its cell")) {
        QWidget *editor = tableuser::openEditor(view(0), Row, Column);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        tableuser::typeText(editor, typed);
    }
    if (answer != QMessageBox::NoButton)
        ventrixtest::prompts().answerNext(QMessageBox::StandardButton(answer));

    const bool closed = m_window->close();
    QCOMPARE(ventrixtest::prompts().count(), asked ? 1 : 0);
    QCOMPARE(closed, !asked || answer == QMessageBox::Yes);
    QCOMPARE(m_window->isVisible(), !closed);
    if (!asked)
        return;
    const PromptRecorder::Prompt prompt = ventrixtest::prompts().last();
    QCOMPARE(prompt.icon, QMessageBox::Question);
    QVERIFY2(missing(prompt.text, {ListNames.at(0), QStringLiteral("Изменения будут потеряны")})
                     .isEmpty(),
             qPrintable(prompt.text));
    QCOMPARE(prompt.buttons, QMessageBox::Yes | QMessageBox::No);
    // Enter alone keeps the window and the edits.
    QCOMPARE(prompt.defaultButton, QMessageBox::No);
    if (!closed) {
        QCOMPARE(tableuser::cellText(view(0), Row, Column), typed);
        QVERIFY(markerShown(0));
    }
}

void TestProgrammingPage::sectionsShowRatesAndTheTaxTable()
{
    QVERIFY(load(1));
    QTableView *table = view(1);
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Налог"));
    QCOMPARE(tableuser::cellText(table, 0, 0), QStringLiteral("НДС 18%"));
    QCOMPARE(tableuser::cellText(table, 1, 0), QStringLiteral("НЕКОРРЕКТНОЕ ЗНАЧЕНИЕ"));
    QCOMPARE(tableuser::cellText(table, 2, 0), QStringLiteral("НЕКОРРЕКТНОЕ ЗНАЧЕНИЕ"));
    QCOMPARE(tableuser::cellText(table, 2, 1), QStringLiteral("Хлеб"));
    QCOMPARE(received(), (QStringList {QStringLiteral("getsections")}));

    // Rate 0 leaves its combo empty.
    QCOMPARE(taxTexts(),
             (QStringList {QStringLiteral("НДС 0%"), QStringLiteral("НДС 10%"),
                           QStringLiteral("НДС 18%"), QStringLiteral("НДС не облагается"),
                           QStringLiteral("Сумма НДС чека по расч. ставке 10/110"), QString()}));
    QCOMPARE(taxCombos().last()->currentIndex(), -1);

    // The marker follows the sections alone.
    QVERIFY(tableuser::chooseItem(taxCombos().at(1), QStringLiteral("НДС 18%")));
    QVERIFY(!markerShown(1));

    click("pbSend");
    QCOMPARE(received(), (QStringList {QStringLiteral("getsections"), QStringLiteral("setsections"),
                                       QStringLiteral("getsections")}));
    // The empty combo is written as rate 0 again.
    QCOMPARE(storedTaxMap(), taxMap({5, 1, 1, 6, 4, 0}));
    QVERIFY(ventrixtest::prompts().prompts().isEmpty());
}

// A cell is as wide as the rate it shows; its editor offers the longest names too.
void TestProgrammingPage::rateEditorShowsEveryRateWhole()
{
    // As on a laptop's screen with its desktop's font: the form's own size, or the offscreen
    // platform's large font, leaves the table a sliver.
    const QFont platformFont = QApplication::font();
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(platformFont); });
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    m_window->resize(1276, 688);
    QVERIFY(load(1));
    QTableView *table = view(1);
    auto *editor = qobject_cast<QComboBox *>(tableuser::openEditor(table, 0, 0));
    QVERIFY(editor);
    QCOMPARE(editor->count(), 6);
    QCOMPARE(ventrixtest::cutTexts(editor), QStringList());
    QVERIFY(table->viewport()->rect().contains(editor->geometry()));
    // Over the next column, not instead of it: the row's cells stay where they were.
    QCOMPARE(editor->geometry().topLeft(),
             table->visualRect(table->model()->index(0, 0)).topLeft());
}

void TestProgrammingPage::fillButtonsChangeOnlyTheCombos_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("texts");

    const QString vat18 = QStringLiteral("НДС 18%");
    const QString vat10 = QStringLiteral("НДС 10%");
    const QString vat18118 = QStringLiteral("Сумма НДС чека по расч. ставке 18/118");
    const QString vat10110 = QStringLiteral("Сумма НДС чека по расч. ставке 10/110");
    const QString vat0 = QStringLiteral("НДС 0%");
    const QString noVat = QStringLiteral("НДС не облагается");
    QTest::newRow("FFD 1.0") << "pbFfd10"
                             << QStringList {vat0, vat10, vat18, noVat, vat10110, vat18118};
    QTest::newRow("FFD 1.05") << "pbFfd105"
                              << QStringList {vat18, vat10, vat18118, vat10110, vat0, noVat};
}

void TestProgrammingPage::fillButtonsChangeOnlyTheCombos()
{
    QFETCH(QString, button);
    QFETCH(QStringList, texts);
    QVERIFY(load(1));
    const QStringList loaded = taxTexts();

    click(button.toLatin1().constData());
    QCOMPARE(taxTexts(), texts);
    QVERIFY(!markerShown(1));
    QCOMPARE(received(), QStringList {QStringLiteral("getsections")});
    QCOMPARE(storedTaxMap(), taxMap(StoredRates));

    // Rates changed and not written are asked about, as the sections are; before, the
    // reload dropped them without a word. "Нет", the default, keeps them.
    click("pbRefresh");
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QVERIFY2(ventrixtest::prompts().last().text.contains(QStringLiteral("Таблица налогов")),
             qPrintable(ventrixtest::prompts().last().text));
    QCOMPARE(ventrixtest::prompts().last().defaultButton, QMessageBox::No);
    QCOMPARE(taxTexts(), texts);
    ventrixtest::prompts().answerNext(QMessageBox::Yes);
    click("pbRefresh");
    QCOMPARE(taxTexts(), loaded);
}

void TestProgrammingPage::taxTableIsWrittenOnlyWhenItWasRead()
{
    // A table read once and then no longer: what the combos showed is not written back.
    QVERIFY(load(1));
    // The bus holds a tax table the page cannot read.
    const bus::RelaydObject unreadable
            = taxMapObject({{QStringLiteral("1"), QStringLiteral("many")}});
    QVERIFY(publishBusObject(unreadable, TestClient));
    m_bus.zunder.clearReceived();

    click("pbRefresh");
    QCOMPARE(view(1)->model()->rowCount(), 3);
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Warning);
    // Not the bus's fault, nor the sections': the table the bus holds is unreadable.
    QVERIFY2(missing(ventrixtest::prompts().last().text,
                     {QStringLiteral("таблицу налогов загрузить не удалось"),
                      QStringLiteral("не удалось прочитать"), QStringLiteral("\"Обновить\"")})
                     .isEmpty(),
             qPrintable(ventrixtest::prompts().last().text));
    QCOMPARE(taxTexts(), EmptyTaxCombos);
    QVERIFY(tableuser::typeIntoCell(view(1), 0, 1, QStringLiteral("Сыры")));
    click("pbSend");
    QCOMPARE(received(), (QStringList {QStringLiteral("getsections"), QStringLiteral("setsections"),
                                       QStringLiteral("getsections")}));
    QVERIFY(!markerShown(1));
    QCOMPARE(ventrixtest::prompts().count(), 2);
    QVERIFY2(missing(ventrixtest::prompts().last().text,
                     {QStringLiteral("Список отделов записан"),
                      QStringLiteral("Таблица налогов не записана"),
                      QStringLiteral("ещё не загружена"), QStringLiteral("\"Обновить\"")})
                     .isEmpty(),
             qPrintable(ventrixtest::prompts().last().text));
    bus::RelaydObject stored;
    QVERIFY(loadBusObject(unreadable.name(), TestClient, stored));
    QCOMPARE(stored.uid(), unreadable.uid());
}

void TestProgrammingPage::waitBoxIsClosedInEveryOutcome_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("refused");

    QTest::newRow("load") << false << false;
    QTest::newRow("load refused") << false << true;
    QTest::newRow("save") << true << false;
    QTest::newRow("save refused") << true << true;
}

void TestProgrammingPage::waitBoxIsClosedInEveryOutcome()
{
    QFETCH(bool, save);
    QFETCH(bool, refused);
    // The discounts tab is the one scripted below.
    if (save)
        QVERIFY(load(2));
    else
        QVERIFY(tableuser::showTab(tabs(), 2));
    const TabCalls calls = tabCalls(2);
    const QString command = save ? calls.set : calls.get;
    // Slow answers, so that the box can be seen while the page waits.
    m_bus.zunder.answer(command, calls.key,
                        refused ? errorAnswer() : QVariantMap {{calls.key, calls.list}}, 300);
    QStringList shownTexts;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        for (const WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>()) {
            if (box->isVisible())
                shownTexts.append(box->text());
        }
    });
    watch.start(5);

    click(save ? "pbSend" : "pbRefresh");
    watch.stop();
    QVERIFY(!shownTexts.isEmpty());
    QCOMPARE(shownTexts.first(), WaitText);
    for (const WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>())
        QVERIFY(!box->isVisible());
    // A refusal is said, of a load as of a write.
    QCOMPARE(ventrixtest::prompts().count(), refused ? 1 : 0);
}

void TestProgrammingPage::failedTaxTableWriteIsReported()
{
    QVERIFY(load(1));
    QVERIFY(tableuser::chooseItem(taxCombos().first(), QStringLiteral("НДС 10%")));
    QVERIFY(tableuser::typeIntoCell(view(1), 0, 1, QStringLiteral("Сыры")));
    // The sections are taken; while the page reads them back the bus goes away, so the tax
    // table cannot follow. The write of the sections is answered and keeps its wait; the
    // read-back, which no answer reaches, sits out a short one. Should the read-back start
    // before the watch sees the write, it sits out the program's.
    m_bus.zunder.answer(QStringLiteral("getsections"), QStringLiteral("sections"),
                        {{QStringLiteral("sections"), sectionMaps()}}, 30000);
    std::optional<ZunderWaits> silence;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!silence && received().contains(QStringLiteral("setsections")))
            silence.emplace(ZunderWaits::SilenceMs);
        if (received().endsWith(QStringLiteral("getsections"))
            && received().contains(QStringLiteral("setsections"))) {
            watch.stop();
            m_bus.broker.stop();
        }
    });
    watch.start(5);

    click("pbSend");
    silence.reset();
    QVERIFY(!m_bus.broker.isRunning());
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QVERIFY2(missing(ventrixtest::prompts().last().text,
                     {QStringLiteral("Список отделов записан"),
                      QStringLiteral("таблицу налогов записать не удалось"),
                      QStringLiteral("\"Записать\"")})
                     .isEmpty(),
             qPrintable(ventrixtest::prompts().last().text));
    // The sections were written: nothing of them is left to write.
    QVERIFY(!markerShown(1));
    QCOMPARE(tableuser::cellText(view(1), 0, 1), QStringLiteral("Сыры"));
    QVERIFY(m_bus.broker.start());
}

VENTRIX_TEST_MAIN(TestProgrammingPage)
#include "tst_programmingpage.moc"
