// Every page that loads from the fiscal core or the bus says a failed load where the user
// looks, naming the cause (the fiscal core, or the bus as the status bar names it) and the
// button that tries again, and shows nothing it did not read.

#include "support/environmentoverride.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "settings/zunderconfig.h"
#include "widgets/fiscalisation/registrationwidget.h"
#include "widgets/localservices/drvnetworkwidget.h"
#include "widgets/localservices/vemomodewidget.h"
#include "widgets/programming/programmingmodetabswidget.h"

#include "qtkit/srvmanifest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using ventrixtest::child;

namespace {

enum class Page { Fiscalisation, FsServerAccount, Driver, Programming };

// A word every text about the fiscal core as the cause has, and none about the bus.
const QString FiscalCore = QStringLiteral("Фискальное ядро");

struct PageUnderTest
{
    std::unique_ptr<QWidget> widget;
    // The button that loads, and its caption, which the text names for another try.
    const char *button = nullptr;
    QString caption;
    // The fiscal core's command that the load sends first.
    QString command;
};

PageUnderTest open(Page page)
{
    PageUnderTest opened;
    switch (page) {
    case Page::Fiscalisation:
        opened.widget = std::make_unique<RegistrationWidget>();
        opened.button = "pbRefresh";
        opened.command = QStringLiteral("getfullstate");
        break;
    case Page::FsServerAccount:
        // The group shows in the fiscal-server mode.
        qtkit::SrvManifest::replace(QStringLiteral(":/srv/linux_fsrv.queue"),
                                    ZunderConfig().servicesQueuePath());
        opened.widget = std::make_unique<VemoModeWidget>();
        opened.button = "pbReload";
        break;
    case Page::Driver:
        opened.widget = std::make_unique<DrvNetworkWidget>();
        opened.button = "pbReload";
        opened.command = QStringLiteral("getvornport");
        break;
    case Page::Programming:
        opened.widget = std::make_unique<ProgrammingModeTabsWidget>();
        opened.button = "pbRefresh";
        opened.command = QStringLiteral("getcashiers");
        break;
    }
    opened.caption = child<QAbstractButton>(*opened.widget, opened.button)->text();
    opened.widget->show();
    return opened;
}

// The fields of the page show no value that the failed load should have given.
void showsNothingUnread(Page page, const QWidget &widget)
{
    switch (page) {
    case Page::Fiscalisation:
        // Offered for a storage known not to be a release one only.
        QVERIFY(child<QPushButton>(widget, "pbClearFn")->isHidden());
        QVERIFY(child<QPushButton>(widget, "pbGenerateRegNumber")->isHidden());
        return;
    case Page::FsServerAccount:
        // What the user typed stays for another try.
        QCOMPARE(child<QLineEdit>(widget, "leCashier")->text(), QStringLiteral("typed"));
        return;
    case Page::Driver:
        QCOMPARE(child<QSpinBox>(widget, "sbVornPort")->text(), QStringLiteral("—"));
        return;
    case Page::Programming:
        QCOMPARE(child<QTableView>(widget, "tvCashmanList")->model()->rowCount(), 0);
        return;
    }
}

} // namespace

Q_DECLARE_METATYPE(Page)

class TestFailedLoads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void fiscalCoreIsNamed_data();
    void fiscalCoreIsNamed();
    // Takes the bus away: keep it last.
    void busIsNamed_data();
    void busIsNamed();

private:
    ZunderBusRig m_bus;
    // Where no broker listens, for the bus client once the bus is taken away.
    QTemporaryDir m_nowhere;
    EnvironmentOverride m_environment;
};

void TestFailedLoads::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    // The driver tab reads the printer too; that load stays out of these cases.
    m_bus.zunder.answer(QStringLiteral("getprintersettings"), QStringLiteral("printerSettings"),
                        {});
}

void TestFailedLoads::init()
{
    ventrixtest::prompts().clear();
}

void TestFailedLoads::fiscalCoreIsNamed_data()
{
    QTest::addColumn<Page>("page");
    // The fiscal core's words for its refusal; none leaves it silent.
    QTest::addColumn<QString>("refusal");

    const QString refusal = QStringLiteral("ФН не подключен");
    QTest::newRow("fiscalisation, refused") << Page::Fiscalisation << refusal;
    QTest::newRow("fiscalisation, silent") << Page::Fiscalisation << QString();
    QTest::newRow("driver, refused") << Page::Driver << refusal;
    QTest::newRow("driver, silent") << Page::Driver << QString();
    QTest::newRow("programming, refused") << Page::Programming << refusal;
    QTest::newRow("programming, silent") << Page::Programming << QString();
}

void TestFailedLoads::fiscalCoreIsNamed()
{
    QFETCH(Page, page);
    QFETCH(QString, refusal);
    PageUnderTest opened = open(page);
    std::optional<ZunderWaits> silence;
    if (refusal.isEmpty()) {
        m_bus.zunder.ignore(opened.command);
        silence.emplace(ZunderWaits::SilenceMs);
    } else {
        m_bus.zunder.refuse(opened.command, 2, refusal);
    }

    ventrixtest::press(*opened.widget, opened.button);
    silence.reset();
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), 1);
    const QString text = prompts.last().text;
    QVERIFY2(text.contains(FiscalCore), qPrintable(text));
    QVERIFY2(text.contains(refusal.isEmpty() ? QStringLiteral("не ответило") : refusal),
             qPrintable(text));
    QVERIFY2(text.contains(opened.caption), qPrintable(text));
    QVERIFY(prompts.last().hadParent);
    showsNothingUnread(page, *opened.widget);
}

void TestFailedLoads::busIsNamed_data()
{
    QTest::addColumn<Page>("page");
    QTest::newRow("fiscalisation") << Page::Fiscalisation;
    QTest::newRow("fiscal-server account") << Page::FsServerAccount;
    QTest::newRow("driver") << Page::Driver;
    QTest::newRow("programming") << Page::Programming;
}

void TestFailedLoads::busIsNamed()
{
    QFETCH(Page, page);
    // The configurator's bus client, started anew where no broker listens.
    CashboxBusController *bus = ventrixtest::root().busController();
    if (ventrixtest::root().busProblem().isEmpty()) {
        bus->stop();
        m_environment.set("RELAYD_ADDRESS",
                          QFile::encodeName(m_nowhere.filePath(QStringLiteral("relayd.sock"))));
        bus->start();
        QTRY_VERIFY_WITH_TIMEOUT(!ventrixtest::root().busProblem().isEmpty(), 20000);
    }
    // What the status bar shows.
    const QString problem = ventrixtest::root().busProblem();
    PageUnderTest opened = open(page);
    if (page == Page::FsServerAccount)
        ventrixtest::typeInto(child<QLineEdit>(*opened.widget, "leCashier"),
                              QStringLiteral("typed"));

    ventrixtest::press(*opened.widget, opened.button);
    const QList<PromptRecorder::Prompt> shown = ventrixtest::prompts().prompts();
    QVERIFY(!shown.isEmpty());
    // The driver tab's printer says its own failure after the network's.
    for (const PromptRecorder::Prompt &prompt : shown) {
        QVERIFY2(prompt.text.contains(problem), qPrintable(prompt.text));
        QVERIFY2(!prompt.text.contains(FiscalCore), qPrintable(prompt.text));
    }
    QVERIFY2(shown.first().text.contains(opened.caption), qPrintable(shown.first().text));
    showsNothingUnread(page, *opened.widget);
}

VENTRIX_TEST_MAIN(TestFailedLoads)
#include "tst_failedloads.moc"
