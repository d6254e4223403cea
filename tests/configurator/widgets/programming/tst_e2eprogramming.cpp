// The programming page against the real kovar over the real bus: what a user writes on its
// three tabs lands in kovar's device tables, comes back after kovar restarts, and the
// cashier's new password enters a register mode over TCP.

#include "kovarroad.h"
#include "tableuser.h"

#include "support/busobjects.h"
#include "support/promptrecorder.h"
#include "support/recordingpage.h"
#include "support/ventrixtestroot.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "mainwindow.h"
#include "settings/frportsettings.h"

#include "relayd/relaydobject.h"
#include "taxpapers/checkdiscount.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frsectionstable.h"
#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"
#include "zunderclient/cashier.h"
#include "zunderclient/vorntaxmap.h"
#include "zunderclient/zunderexternalapi.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using ModeChange = RecordingPage::ModeChange;

// Kept as text because it is typed into a cell and later set as the connection password; the table
// checks compare it as a number.
const QString NewPassword = QStringLiteral("4321");
const QString CashierName = QStringLiteral("Петрова П.П., старший кассир");
const QString CashierInn = QStringLiteral("7707083893");
const QString FirstSection = QStringLiteral("Молочный отдел");
const QString SecondSection = QStringLiteral("Хлеб");
const QString ThirdDiscount = QStringLiteral("Скидка пенсионерам");
// The tax table of the "ФФД 1.0" button.
const QList<uint> Ffd10Rates = {5, 2, 1, 6, 4, 3};

} // namespace

// The three tests build on each other in the order of their declaration: the first writes the
// tables, the second reads them after a restart, the third uses the password written by the first.
// Each gets a fresh main window, while the bus, the server and kovar's data last for the whole
// run.
class TestE2eProgramming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void writtenFromThePageIntoKovarsTables();
    void readBackAfterKovarRestarts();
    void cashierEntersARegisterModeWithTheNewPassword();

private:
    // Falls back to the whole window for a name that the programming page does not hold. Needs a
    // live window, so it works only between init and cleanup.
    template<typename T>
    T *child(const char *name) const
    {
        // Other pages use the same names: the programming page's own widgets come first.
        const QWidget *page = m_window->findChild<QWidget *>(QStringLiteral("pageProgMode"));
        T *found = page ? page->findChild<T *>(QLatin1String(name)) : nullptr;
        return found ? found : m_window->findChild<T *>(QLatin1String(name));
    }
    QTableView *view(const char *name) const { return child<QTableView>(name); }
    void click(const char *button) const
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    bool load(int tab) const;
    // Asks isHidden and not isVisible: a label on a tab that is not in front is invisible without
    // having been hidden. Each editor has a label of this name, hence the search below the given
    // editor.
    bool markerShown(const char *editor) const
    {
        return !child<QWidget>(editor)
                        ->findChild<QLabel *>(QStringLiteral("lvEditDescription"))
                        ->isHidden();
    }

    // Outlives every window, which is how data written in one test reaches the next.
    KovarRoad m_road;
    std::unique_ptr<MainWindow> m_window;
};

// True means that the tab came to the front, not that data arrived. The callers read cells right
// after it without waiting, so the fetch has to be done by the time the click returns.
bool TestE2eProgramming::load(int tab) const
{
    // The report page has a "tabWidget" too.
    auto *tabs
            = child<QWidget>("pageProgMode")->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    if (!tableuser::showTab(tabs, tab))
        return false;
    click("pbRefresh");
    return true;
}

void TestE2eProgramming::initTestCase()
{
    // The order matters: the settings object needs a running bus to be published on, and it is
    // there before kovar starts.
    QVERIFY2(m_road.startBus(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startServer(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.publishSettings(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));
    // Asked for once kovar has started, and stored so that the register connection of the last
    // test reaches this instance.
    FrPortSettings().setTcpPort(m_road.kovarPort());

    ventrixtest::root().busController()->start();
    QObject owner;
    core::ZunderExternalApi *api = ventrixtest::root().busController()->createZunderApi(&owner);
    QList<core::Cashier> cashiers;
    // A started process need not be answering yet. The call is repeated until the cashiers come,
    // for up to a minute, so that no test begins against a silent kovar.
    QTRY_VERIFY_WITH_TIMEOUT(api->getCashiers(cashiers), 60000);
}

void TestE2eProgramming::init()
{
    // The recorder is shared by all tests; without this, prompts of an earlier test would spoil
    // the checks for none or exactly one.
    ventrixtest::prompts().clear();
    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(child<QToolButton>("pbProgMode"), Qt::LeftButton);
}

void TestE2eProgramming::cleanup()
{
    // The root holds a plain pointer to the window, so it is taken back before the window is
    // destroyed.
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
}

void TestE2eProgramming::cleanupTestCase()
{
    // The application's controllers stop first, while kovar is still there to talk to.
    ventrixtest::root().stopCommandsController();
    ventrixtest::root().busController()->stop();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

// Edits each tab as a user would, sends it, and then reads the results through table objects of
// its own, so that the page cannot vouch for itself. The edit marker has to be gone after each
// send.
void TestE2eProgramming::writtenFromThePageIntoKovarsTables()
{
    // Cashiers: kovar starts with cashier 1, "Кассир", password 58.
    QVERIFY(load(0));
    QTableView *cashiers = view("tvCashmanList");
    QCOMPARE(cashiers->model()->rowCount(), 1);
    QCOMPARE(tableuser::cellText(cashiers, 0, 2), QStringLiteral("Кассир"));
    QVERIFY(tableuser::typeIntoCell(cashiers, 0, 0, CashierInn));
    QVERIFY(tableuser::typeIntoCell(cashiers, 0, 1, NewPassword));
    QVERIFY(tableuser::typeIntoCell(cashiers, 0, 2, CashierName));
    QVERIFY(markerShown("wgtCashmanEditor"));
    click("pbSend");
    QVERIFY(!markerShown("wgtCashmanEditor"));

    // Sections and the tax table.
    QVERIFY(load(1));
    QTableView *sections = view("tvSections");
    QCOMPARE(sections->model()->rowCount(), 16);
    // View rows count from 0 and kovar's sections from 1: row 0 here is section 1 in the checks
    // below.
    QVERIFY(tableuser::chooseInCell(sections, 0, 0, QStringLiteral("НДС 10%")));
    QVERIFY(tableuser::typeIntoCell(sections, 0, 1, FirstSection));
    QVERIFY(tableuser::chooseInCell(sections, 1, 0, QStringLiteral("НДС не облагается")));
    QVERIFY(tableuser::typeIntoCell(sections, 1, 1, SecondSection));
    // Sets the six tax combos at once; the one pbSend that follows has to deliver both the section
    // rows and the tax table.
    click("pbFfd10");
    click("pbSend");
    QVERIFY(!markerShown("wgtSectionsEditor"));
    QCOMPARE(tableuser::cellText(sections, 0, 1), FirstSection);

    // Discounts: kovar starts with "СКИДКА" and the surcharge "НАДБАВКА".
    QVERIFY(load(2));
    QTableView *discounts = view("tvDiscounts");
    QCOMPARE(discounts->model()->rowCount(), 10);
    QCOMPARE(tableuser::cellText(discounts, 1, 0), QStringLiteral("НАЦЕНКА"));
    // The cell shows a word but edits a boolean, so the editor's list offers "True" for a
    // discount. Only the kind changes here; the name "НАДБАВКА" has to survive.
    QVERIFY(tableuser::chooseInCell(discounts, 1, 0, QStringLiteral("True")));
    QVERIFY(tableuser::typeIntoCell(discounts, 2, 1, ThirdDiscount));
    click("pbSend");
    QVERIFY(!markerShown("wgtDiscountAddEditor"));
    QCOMPARE(tableuser::cellText(discounts, 2, 1), ThirdDiscount);
    // No prompt at all means that no send or refresh reported an error.
    QVERIFY(ventrixtest::prompts().prompts().isEmpty());

    // kovar's own tables.
    core::FrPasswords passwords;
    QVERIFY(passwords.load());
    const core::Cashier cashier = passwords.cashierByNumber(1);
    QCOMPARE(cashier.password(), NewPassword.toUInt());
    QCOMPARE(cashier.name(), CashierName);
    QCOMPARE(cashier.inn(), CashierInn);
    // The new password has to replace 58, not stand beside it.
    QVERIFY(!passwords.cashierByPassword(58).isValid());

    core::FrSectionsTable sectionTable;
    QVERIFY(sectionTable.load());
    QString name;
    int tax = 0;
    QVERIFY(sectionTable.getSectionName(1, name) && sectionTable.getSectionTax(1, tax));
    QCOMPARE(name, FirstSection);
    QCOMPARE(tax, int(fiscal::TaxRateVat10));
    QVERIFY(sectionTable.getSectionName(2, name) && sectionTable.getSectionTax(2, tax));
    QCOMPARE(name, SecondSection);
    QCOMPARE(tax, int(fiscal::TaxRateNoVat));

    core::FrDiscountsTable discountTable;
    QVERIFY(discountTable.load());
    fiscal::CheckDiscount discount;
    // Discount 2 is view row 1, turned from surcharge to discount above.
    QVERIFY(discountTable.getDiscount(2, discount));
    QCOMPARE(discount.name(), QStringLiteral("НАДБАВКА"));
    QVERIFY(discount.isDiscount());
    QVERIFY(discountTable.getDiscount(3, discount));
    QCOMPARE(discount.name(), ThirdDiscount);

    // The tax table is checked in the bus object itself, over a separate connection.
    bus::RelaydObject taxObject;
    QVERIFY(loadBusObject(QLatin1String(core::VornTaxMap::OBJECT_NAME), QStringLiteral("e2e"),
                          taxObject));
    core::VornTaxMap taxMap;
    QVERIFY(taxMap.setMap(taxObject.content()));
    // Tax numbers start at 1 and the list at 0: number 1 expects 5, number 6 expects 3.
    for (int number = 1; number <= 6; ++number)
        QCOMPARE(uint(taxMap[quint8(number)]), Ffd10Rates.at(number - 1));
}

// init has built a new window and kovar is a new process, so what the page shows can only come
// from what kovar kept.
void TestE2eProgramming::readBackAfterKovarRestarts()
{
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));

    QVERIFY(load(0));
    QTableView *cashiers = view("tvCashmanList");
    QCOMPARE(cashiers->model()->rowCount(), 1);
    QCOMPARE(tableuser::cellText(cashiers, 0, 0), CashierInn);
    // Read in the edit role because the display role gives only the mask.
    QCOMPARE(cashiers->model()->index(0, 1).data(Qt::EditRole).toUInt(), NewPassword.toUInt());
    QCOMPARE(tableuser::cellText(cashiers, 0, 2), CashierName);

    QVERIFY(load(1));
    QTableView *sections = view("tvSections");
    QCOMPARE(tableuser::cellText(sections, 0, 0), QStringLiteral("НДС 10%"));
    QCOMPARE(tableuser::cellText(sections, 0, 1), FirstSection);
    QCOMPARE(tableuser::cellText(sections, 1, 0), QStringLiteral("НДС не облагается"));
    QCOMPARE(tableuser::cellText(sections, 1, 1), SecondSection);
    for (int number = 1; number <= 6; ++number) {
        auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("cbTax%1").arg(number));
        // The combo items follow the rates from 1, so index 4 in cbTax1 stands for rate 5.
        QCOMPARE(uint(combo->currentIndex() + 1), Ffd10Rates.at(number - 1));
    }

    QVERIFY(load(2));
    QTableView *discounts = view("tvDiscounts");
    QCOMPARE(tableuser::cellText(discounts, 0, 0), QStringLiteral("СКИДКА"));
    QCOMPARE(tableuser::cellText(discounts, 1, 0), QStringLiteral("СКИДКА"));
    QCOMPARE(tableuser::cellText(discounts, 1, 1), QStringLiteral("НАДБАВКА"));
    QCOMPARE(tableuser::cellText(discounts, 2, 1), ThirdDiscount);
    QVERIFY(ventrixtest::prompts().prompts().isEmpty());
}

// Enters mode 1 and returns to mode 0 with the new password, then tries mode 1 with the old one.
// Mode changes finish asynchronously, so each step waits for its record before the next begins.
void TestE2eProgramming::cashierEntersARegisterModeWithTheNewPassword()
{
    PromptRecorder &prompts = ventrixtest::prompts();
    FrPortSettings().setConnPassword(NewPassword);
    // The answer is queued before the change that asks for it. The count of 1 further down shows
    // that going back to mode 0 asked nothing.
    prompts.answerNext(QMessageBox::Yes);
    RecordingPage page;
    page.changeFrMode(1);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 1, 30000);
    QCOMPARE(page.modeChanges.last(), (ModeChange {1, false, 0}));
    page.changeFrMode(0);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 2, 30000);
    QCOMPARE(page.modeChanges.last(), (ModeChange {0, false, 0}));
    QCOMPARE(prompts.count(), 1);

    // The password the cashier had before is no one's now.
    FrPortSettings().setConnPassword(QStringLiteral("58"));
    page.changeFrMode(1);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 3, 30000);
    // A refused change still names the mode that was asked for, with the error flag set and the
    // register's code.
    QCOMPARE(page.modeChanges.last(), (ModeChange {1, true, FrResult::WrongPassword}));
    QCOMPARE(prompts.last().text, QStringLiteral("При смене режима произошла ошибка. ")
                                          + frErrorText(FrResult::WrongPassword));
}

VENTRIX_TEST_MAIN_WITH(TestE2eProgramming, ventrixtest::Register::Real)
#include "tst_e2eprogramming.moc"
