// Every page that loads from the fiscal core or the bus says a failed load where the user
// looks, naming the cause (the fiscal core's refusal, silence or absence, or the bus as the
// status bar names it) and the button that tries again, and shows nothing it did not read:
// a failed reload leaves no value of the load before it. What the user typed over a load is
// not lost unasked, by a reload or by closing the window.

#include "support/busobjects.h"
#include "support/environmentoverride.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/windowtour.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "mainwindow.h"
#include "settings/zunderconfig.h"
#include "widgets/fiscalisation/registrationwidget.h"
#include "widgets/localservices/drvnetworkwidget.h"
#include "widgets/localservices/vemomodewidget.h"
#include "widgets/programming/programmingmodetabswidget.h"

#include "qtkit/srvmanifest.h"
#include "relayd/relaydpresence.h"
#include "taxpapers/checkdiscount.h"
#include "taxpapers/regdata.h"
#include "zunderclient/cashier.h"
#include "zunderclient/frprintersettings.h"
#include "zunderclient/ofdsettings.h"
#include "zunderclient/section.h"
#include "zunderclient/vorntaxmap.h"
#include "zunderclient/zunderbus.h"
#include "zunderclient/zunderfullstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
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

// A part of the main window that shows what it loads, and how the user loads it again.
enum class Shown {
    DriverNetwork,
    DriverModel,
    Printer,
    Ofd,
    State,
    Registration,
    Cashiers,
    Sections,
    Discounts,
    FsServerAccount
};

// How a reload fails: the fiscal core refuses the first command, is not on the bus, or
// the broker hangs, so that neither commands nor objects come.
enum class Failure { Refused, Absent, BusSilent };

const QString Refusal = QStringLiteral("Данная модель ККТ не может выполнить команду");

struct ShownPart
{
    // The mode button of its page, the widget whose tab it is on, the button that loads.
    const char *page;
    const char *tabOf;
    const char *button;
    // The fiscal core's command that a refused reload refuses.
    const char *command;
};

ShownPart partOf(Shown shown)
{
    switch (shown) {
    case Shown::DriverNetwork:
        return {"pbServiceMode", "sbVornPort", "pbReload", nullptr};
    case Shown::DriverModel:
        return {"pbServiceMode", "sbVornModel", "pbVornReload", "getvornmodeldata"};
    case Shown::Printer:
        return {"pbServiceMode", "cbPrinterModel", "pbServiceModeReload", "getprintersettings"};
    case Shown::Ofd:
        return {"pbServiceMode", "leServer", "pbServiceModeReload", "getofdsettings"};
    case Shown::State:
        return {"pbServiceMode", "pbGetState", "pbGetState", "getfullstate"};
    case Shown::Registration:
        return {"pbFiscMode", "leUserName", "pbRefresh", "getcashiers"};
    case Shown::Cashiers:
        return {"pbProgMode", "tvCashmanList", "pbRefresh", "getcashiers"};
    case Shown::Sections:
        return {"pbProgMode", "tvSections", "pbRefresh", "getsections"};
    case Shown::Discounts:
        return {"pbProgMode", "tvDiscounts", "pbRefresh", "getdiscounts"};
    case Shown::FsServerAccount:
        return {"pbServiceMode", "leCashier", "pbReload", nullptr};
    }
    return {};
}

template<typename T>
T *in(const QWidget &window, const char *name)
{
    return ventrixtest::child<T>(window, name);
}

// What the part shows that a load gave it: one entry for each field that holds a value.
QStringList valuesShown(Shown shown, const QWidget &window)
{
    QStringList values;
    const auto text = [&](const char *name) {
        const QString value = in<QLineEdit>(window, name)->text();
        if (!value.isEmpty() && value != QLatin1String("...."))
            values << QLatin1String(name) + QLatin1Char('=') + value;
    };
    const auto number = [&](const char *name) {
        const QString value = in<QSpinBox>(window, name)->text();
        if (value != QStringLiteral("—"))
            values << QLatin1String(name) + QLatin1Char('=') + value;
    };
    const auto item = [&](const char *name) {
        const QComboBox *box = in<QComboBox>(window, name);
        if (box->currentIndex() >= 0)
            values << QLatin1String(name) + QLatin1Char('=') + box->currentText();
    };
    const auto rows = [&](const char *name) {
        const int count = in<QTableView>(window, name)->model()->rowCount();
        if (count > 0)
            values << QStringLiteral("%1 rows in %2").arg(count).arg(QLatin1String(name));
    };
    switch (shown) {
    case Shown::DriverNetwork:
        number("sbVornPort");
        if (in<QCheckBox>(window, "cbCloseCycle")->isEnabled())
            values << QStringLiteral("cbCloseCycle");
        break;
    case Shown::DriverModel:
        number("sbVornModel");
        text("leVornVersion");
        text("leVornName");
        break;
    case Shown::Printer:
        for (const char *name : {"cbPrinterModel", "cbPrinterPort", "cbPrinterBaudRate"})
            item(name);
        number("sbSymbolsPerLine");
        number("sbEmptyStrings");
        break;
    case Shown::Ofd:
        text("leServer");
        text("lePrefix");
        number("sbPort");
        number("sbInterval");
        break;
    case Shown::State:
        rows("tableView");
        break;
    case Shown::Registration:
        for (const char *name : {"leUserName", "leUserInn", "leRegNumber", "leAddress", "lePlace",
                                 "leFnsWebSite", "leSenderEmail"})
            text(name);
        for (const char *name : {"cbFiscalTraditional", "cbAgentAgent", "cbServiceFlag"}) {
            if (in<QCheckBox>(window, name)->isChecked())
                values << QLatin1String(name);
        }
        // Before, the list's first operator stayed, and registration with it.
        item("cbOfdName");
        text("leOfdInn");
        if (in<QPushButton>(window, "pbDoRegistration")->isEnabled())
            values << QStringLiteral("pbDoRegistration");
        break;
    case Shown::Cashiers:
        rows("tvCashmanList");
        break;
    case Shown::Sections:
        rows("tvSections");
        for (const char *name : {"cbTax1", "cbTax2", "cbTax3", "cbTax4", "cbTax5", "cbTax6"})
            item(name);
        break;
    case Shown::Discounts:
        rows("tvDiscounts");
        break;
    case Shown::FsServerAccount:
        for (const char *name : {"leCashier", "leCashierPassword", "leClientId"})
            text(name);
        if (!in<QLabel>(window, "lFsInfo")->text().isEmpty())
            values << QStringLiteral("lFsInfo");
        break;
    }
    return values;
}

QVariantMap listAnswer(const char *key, const QVariantList &list)
{
    return {{QLatin1String(key), list}};
}

// The fiscal core's answers to every load of the window.
void scriptGoodLoads(FakeZunder &zunder)
{
    zunder.answer(QStringLiteral("getvornport"), QStringLiteral("vornPort"),
                  {{QStringLiteral("port"), 5555}});
    zunder.answer(QStringLiteral("getvornmodeldata"), QStringLiteral("modelData"),
                  {{QStringLiteral("model"), 7},
                   {QStringLiteral("ver"), QStringLiteral("0001000001")},
                   {QStringLiteral("name"), QStringLiteral("Кесса Лайт")}});
    core::FrPrinterSettings printer;
    printer.setType(core::PrinterDeviceType(3));
    printer.setPortName(QStringLiteral("COM9"));
    printer.setBaudrate(19200);
    printer.setSymbolsPerLine(48);
    printer.setEmptyStringsEtEnd(3);
    zunder.answer(QStringLiteral("getprintersettings"), QStringLiteral("printerSettings"),
                  printer.toMap());
    zunder.answer(QStringLiteral("getofdsettings"), QStringLiteral("ofdSettings"),
                  core::OfdSettings(QStringLiteral("https://ofd.example"),
                                    QStringLiteral("ofd.example"), 7777, 1000)
                          .toMap());
    core::ZunderFullState state;
    state.setSerial(QStringLiteral("0000000000123456"));
    fiscal::FsStatus fsStatus;
    fsStatus.setFsNumber(QStringLiteral("9999078900012345"));
    fsStatus.setFiscalized(true);
    fsStatus.setIsRelease(true);
    state.setFsStatus(fsStatus);
    zunder.answer(QStringLiteral("getfullstate"), QStringLiteral("zunderFullState"), state.toMap());
    core::Cashier cashier;
    cashier.setNumber(1);
    cashier.setPassword(58);
    cashier.setName(QStringLiteral("Кассир"));
    zunder.answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                  listAnswer("cashiers", {cashier.toMap()}));
    fiscal::RegData regData;
    regData.setUserName(QStringLiteral("ООО \"РОМАШКА\""));
    regData.setUserInn(QStringLiteral("7707083893"));
    regData.setPaymentAddress(QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    regData.setPaymentPlace(QStringLiteral("Магазин"));
    regData.setOfdInn(QStringLiteral("7704211201"));
    regData.setTaxes(0x01);
    zunder.answer(QStringLiteral("getregistrationinfo"), QStringLiteral("zunderCmdAnswer"),
                  regData.toMap());
    core::Section section;
    section.setName(QStringLiteral("Молочный"));
    zunder.answer(QStringLiteral("getsections"), QStringLiteral("sections"),
                  listAnswer("sections", {section.toMap()}));
    fiscal::CheckDiscount discount;
    discount.setName(QStringLiteral("СКИДКА"));
    zunder.answer(QStringLiteral("getdiscounts"), QStringLiteral("discounts"),
                  listAnswer("discounts", {discount.toMap()}));
}

bool publishGoodObjects()
{
    const QVariantMap settings {
            {QStringLiteral("autoCloseCycle"), true},
            {QStringLiteral("cycleClosingTime"), QStringLiteral("08:00")},
            {QStringLiteral("remoteCashier"), QStringLiteral("kassir")},
            {QStringLiteral("remoteCashierPsw"), QStringLiteral("secret")},
            {QStringLiteral("fsClientId"), QStringLiteral("id-1")},
            {QStringLiteral("fsSettings"),
             QVariantMap {{QStringLiteral("localIP"), QStringLiteral("10.0.0.2")},
                          {QStringLiteral("localPort"), 8080}}}};
    core::VornTaxMap taxMap;
    for (quint8 tax = 1; tax <= 6; ++tax)
        taxMap.setRate(tax, fiscal::TaxRate(tax));
    const QString client = QStringLiteral("failedloads.test");
    return publishBusObject(storedBusObject(QLatin1String(core::zunderbus::SETTINGS_OBJECT_NAME),
                                            settings, client),
                            client)
           && publishBusObject(storedBusObject(QLatin1String(core::VornTaxMap::OBJECT_NAME),
                                               taxMap.toMap(), client),
                               client);
}

// The part's button: the one nearest to what it loads, since other parts have buttons of
// the same name.
QAbstractButton *buttonOf(const QWidget &window, Shown shown)
{
    const ShownPart part = partOf(shown);
    for (QWidget *around = in<QWidget>(window, part.tabOf); around;
         around = around->parentWidget()) {
        if (around->objectName() == QLatin1String(part.button))
            return qobject_cast<QAbstractButton *>(around);
        if (auto *button = around->findChild<QAbstractButton *>(QLatin1String(part.button)))
            return button;
    }
    return nullptr;
}

// Shows the part's page and tab, and presses its button.
void load(QWidget &window, Shown shown)
{
    const ShownPart part = partOf(shown);
    ventrixtest::showPage(&window, QLatin1String(part.page));
    QVERIFY(ventrixtest::openTabsAround(in<QWidget>(window, part.tabOf)));
    QAbstractButton *button = buttonOf(window, shown);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

Q_DECLARE_METATYPE(Page)
Q_DECLARE_METATYPE(Shown)
Q_DECLARE_METATYPE(Failure)

class TestFailedLoads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fiscalCoreIsNamed_data();
    void fiscalCoreIsNamed();
    void failedReloadLeavesNoValue_data();
    void failedReloadLeavesNoValue();
    void typedEditsAreNotLostUnasked_data();
    void typedEditsAreNotLostUnasked();
    // Takes the bus away: keep it last.
    void busIsNamed_data();
    void busIsNamed();

private:
    // With every load of the window answered, shows window, the root's, and loads the part
    // once; false when that failed.
    bool showLoaded(MainWindow &window, Shown shown);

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

void TestFailedLoads::cleanup()
{
    // Each case scripts what it refuses.
    m_bus.zunder.clearReceived();
    QFile::remove(ZunderConfig().servicesQueuePath());
}

bool TestFailedLoads::showLoaded(MainWindow &window, Shown shown)
{
    scriptGoodLoads(m_bus.zunder);
    if (!publishGoodObjects())
        return false;
    if (shown == Shown::FsServerAccount)
        qtkit::SrvManifest::replace(QStringLiteral(":/srv/linux_fsrv.queue"),
                                    ZunderConfig().servicesQueuePath());
    ventrixtest::root().setMainWindow(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    load(window, shown);
    return !QTest::currentTestFailed();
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
    // Pressed again, a refusal would only come again.
    QVERIFY2(text.contains(opened.caption) == refusal.isEmpty(), qPrintable(text));
    QVERIFY(prompts.last().hadParent);
    showsNothingUnread(page, *opened.widget);
}

void TestFailedLoads::failedReloadLeavesNoValue_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<Failure>("failure");

    // The network settings and the fiscal-server account come from "settings.zunder" too,
    // which a fiscal core that refuses does not keep from coming.
    QTest::newRow("driver network, bus silent") << Shown::DriverNetwork << Failure::BusSilent;
    QTest::newRow("fiscal-server account, bus silent")
            << Shown::FsServerAccount << Failure::BusSilent;
    QTest::newRow("sections and taxes, bus silent") << Shown::Sections << Failure::BusSilent;
    const QList<QPair<Shown, const char *>> commandParts {{Shown::DriverModel, "driver model"},
                                                          {Shown::Printer, "printer"},
                                                          {Shown::Ofd, "OFD"},
                                                          {Shown::State, "state"},
                                                          {Shown::Registration, "registration"},
                                                          {Shown::Cashiers, "cashiers"},
                                                          {Shown::Sections, "sections"},
                                                          {Shown::Discounts, "discounts"}};
    for (const auto &part : commandParts) {
        QTest::addRow("%s, refused", part.second) << part.first << Failure::Refused;
        QTest::addRow("%s, fiscal core gone", part.second) << part.first << Failure::Absent;
    }
}

// Before, a failed reload left the earlier read beside its error: the driver tab's port,
// the registration data, the printer, the OFD tab's fields, the state's rows.
void TestFailedLoads::failedReloadLeavesNoValue()
{
    QFETCH(Shown, shown);
    QFETCH(Failure, failure);
    const ShownPart part = partOf(shown);
    MainWindow window(nullptr);
    const auto noWindow = qScopeGuard([] { ventrixtest::root().setMainWindow(nullptr); });
    QVERIFY(showLoaded(window, shown));
    QVERIFY2(!valuesShown(shown, window).isEmpty(), "the first load showed nothing");
    QCOMPARE(ventrixtest::prompts().count(), 0);

    std::optional<ZunderWaits> silence;
    switch (failure) {
    case Failure::Refused:
        m_bus.zunder.refuse(QLatin1String(part.command), 0x7A, Refusal);
        break;
    case Failure::Absent:
        m_bus.zunder.stop();
        QTRY_VERIFY_WITH_TIMEOUT(
                bus::RelaydPresence::isAbsent(QLatin1String(core::zunderbus::BUS_NAME)), 20000);
        // Nothing is waited for: a wait would show as a hang.
        silence.emplace(ZunderWaits::EndlessMs, ZunderWaits::CommandsAndObjects);
        break;
    case Failure::BusSilent:
        m_bus.broker.pause();
        silence.emplace(ZunderWaits::SilenceMs, ZunderWaits::CommandsAndObjects);
        break;
    }
    load(window, shown);
    silence.reset();
    if (failure == Failure::BusSilent) {
        m_bus.broker.resume();
    } else if (failure == Failure::Absent) {
        QVERIFY(m_bus.zunder.start() && m_bus.zunder.waitUntilOpen());
        QTRY_VERIFY_WITH_TIMEOUT(
                !bus::RelaydPresence::isAbsent(QLatin1String(core::zunderbus::BUS_NAME)), 20000);
    }

    const QStringList left = valuesShown(shown, window);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
    // Said once for the part, with why and the button.
    const QList<PromptRecorder::Prompt> said = ventrixtest::prompts().prompts();
    QVERIFY(!said.isEmpty());
    const QString text = said.first().text;
    const QString button = buttonOf(window, shown)->text();
    // Pressed again, a refusal would only come again.
    QVERIFY2(text.contains(QLatin1Char('"') + button + QLatin1Char('"'))
                     == (failure != Failure::Refused),
             qPrintable(text));
    switch (failure) {
    case Failure::Refused:
        QVERIFY2(text.contains(Refusal) && !text.contains(QStringLiteral("ещё раз")),
                 qPrintable(text));
        break;
    case Failure::Absent:
        // It failed at once: not said to be silence.
        QVERIFY2(text.contains(QStringLiteral("нет на шине сообщений"))
                         && !text.contains(QStringLiteral("не ответил")),
                 qPrintable(text));
        break;
    case Failure::BusSilent:
        QVERIFY2(text.contains(QStringLiteral("не ответил"))
                         || text.contains(QStringLiteral("timeout")),
                 qPrintable(text));
        break;
    }
}

void TestFailedLoads::typedEditsAreNotLostUnasked_data()
{
    QTest::addColumn<Shown>("shown");
    // The field typed into, and what the question calls its part.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("part");

    QTest::newRow("tax table") << Shown::Sections << QByteArray("cbTax2")
                               << QStringLiteral("Таблица налогов");
    QTest::newRow("driver port") << Shown::DriverNetwork << QByteArray("sbVornPort")
                                 << QStringLiteral("Настройки сети");
    QTest::newRow("characters per line") << Shown::Printer << QByteArray("sbSymbolsPerLine")
                                         << QStringLiteral("Fr Printer settings");
    QTest::newRow("payment address") << Shown::Registration << QByteArray("leAddress")
                                     << QStringLiteral("Данные регистрации");
    QTest::newRow("fiscal-server cashier") << Shown::FsServerAccount << QByteArray("leCashier")
                                           << QStringLiteral("Настройки связи с ФС");
    QTest::newRow("OFD server") << Shown::Ofd << QByteArray("leServer")
                                << QStringLiteral("Доступ к ОФД");
}

// Before, only the programming tables asked: closing the window, and a reload of the part,
// dropped every other edit without a word.
void TestFailedLoads::typedEditsAreNotLostUnasked()
{
    QFETCH(Shown, shown);
    QFETCH(QByteArray, field);
    QFETCH(QString, part);
    MainWindow window(nullptr);
    const auto noWindow = qScopeGuard([] { ventrixtest::root().setMainWindow(nullptr); });
    QVERIFY(showLoaded(window, shown));
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), 0);

    QWidget *typedInto = in<QWidget>(window, field.constData());
    const auto shownText = [typedInto] {
        if (const auto *box = qobject_cast<const QComboBox *>(typedInto))
            return box->currentText();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(typedInto))
            return spin->text();
        return qobject_cast<const QLineEdit *>(typedInto)->text();
    };
    const QString read = shownText();
    // The registration form opens once the storage's serial is known.
    QTRY_VERIFY(typedInto->isEnabled());
    if (auto *box = qobject_cast<QComboBox *>(typedInto))
        ventrixtest::chooseItem(box, box->currentIndex() == 1 ? 2 : 1);
    else
        ventrixtest::typeInto(typedInto, QStringLiteral("42"));
    const QString typed = shownText();
    QVERIFY(typed != read);

    // Closing asks, naming the part alone; Enter keeps the window and the edit.
    QVERIFY(!window.close());
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Question);
    QCOMPARE(prompts.last().defaultButton, QMessageBox::No);
    QVERIFY2(prompts.last().text.contains(QLatin1Char('(') + part + QLatin1Char(')')),
             qPrintable(prompts.last().text));
    QVERIFY(window.isVisible());
    QCOMPARE(shownText(), typed);

    // So does the part's reload, and "Нет" keeps the edit.
    prompts.clear();
    load(window, shown);
    QCOMPARE(prompts.count(), 1);
    QVERIFY2(prompts.last().text.contains(part), qPrintable(prompts.last().text));
    QCOMPARE(prompts.last().defaultButton, QMessageBox::No);
    QCOMPARE(shownText(), typed);

    // "Да" loads what the fiscal core holds, and nothing is left to ask about.
    prompts.clear();
    prompts.answerNext(QMessageBox::Yes);
    load(window, shown);
    QCOMPARE(shownText(), read);
    QVERIFY(window.close());
    QCOMPARE(prompts.count(), 1);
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
    if (page == Page::FsServerAccount) {
        ventrixtest::typeInto(child<QLineEdit>(*opened.widget, "leCashier"),
                              QStringLiteral("typed"));
        // Asked first whether to load over it.
        ventrixtest::prompts().answerNext(QMessageBox::Yes);
    }

    ventrixtest::press(*opened.widget, opened.button);
    QList<PromptRecorder::Prompt> shown = ventrixtest::prompts().prompts();
    if (page == Page::FsServerAccount && !shown.isEmpty()
        && shown.first().icon == QMessageBox::Question)
        shown.removeFirst();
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
