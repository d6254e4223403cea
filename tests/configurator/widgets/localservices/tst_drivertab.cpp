// The driver tab and its printer group against the scripted fiscal core on a private bus:
// the network group with its restart question, the emulated model data and the printer
// settings, and that nothing read badly is ever written back.

#include "localservicestests.h"
#include "zundersettingsobject.h"

#include "support/fakeservicesmanager.h"
#include "support/markingtranslator.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "settings/webgateconfig.h"
#include "widgets/localservices/drvnetworkwidget.h"
#include "widgets/localservices/frprintersettingspage.h"

#include "qtsolutions/servicetimings.h"
#include "slipprint/printerinfo.h"
#include "zunderclient/frprintersettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>

#include <memory>
#include <optional>

using State = FakeServicesManager::State;
// QTest keeps column values as QVariant, so both types must be known to the meta-type system
// before addColumn and QFETCH use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

using ventrixtest::child;
using ventrixtest::chooseItem;
using ventrixtest::clickBox;
using ventrixtest::press;
using ventrixtest::typeInto;
using ventrixtest::typeText;

namespace {

// What the services manager's problems must say: what went wrong and when the change
// takes effect.
const QString NotStopped = QStringLiteral("не остановилась");
const QString NotStarted = QStringLiteral("после её запуска");

// Goes through FrPrinterSettings so that the keys and value types are those of the real record.
// The kind is cast unchecked, which lets rows ask for kinds such as 12 or 200 that the page has no
// item for.
QVariantMap printerMap(int kind, const QString &port, int baudrate, int symbols, int emptyLines)
{
    core::FrPrinterSettings settings;
    settings.setType(core::PrinterDeviceType(kind));
    settings.setPortName(port);
    settings.setBaudrate(baudrate);
    settings.setSymbolsPerLine(symbols);
    settings.setEmptyStringsEtEnd(emptyLines);
    return settings.toMap();
}

} // namespace

// Every case follows one path: script the fiscal core's answers, build the tab, act on it through
// its widgets, then compare the commands received, the stored settings, the web gate's file and
// the prompts. Bus and services manager live as long as the class; init and cleanup bring them
// back to a known state around each row.
class TestDriverTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void reloadShowsTheNetworkSettings_data();
    void reloadShowsTheNetworkSettings();
    void saveWritesTheNetworkSettings_data();
    void saveWritesTheNetworkSettings();
    void failedPortReadIsNeverWrittenBack();
    void failedSettingsReadIsNeverWrittenBack();
    void unreadShiftClosingStaysAsStored();
    void failedHttpPortWriteIsReported();
    void networkSaveOffersTheRestart_data();
    void networkSaveOffersTheRestart();
    void restartQuestionInTheTabsOwnWords();
    void portTheSystemDoesNotHoldIsToldWithItsCommands_data();
    void portTheSystemDoesNotHoldIsToldWithItsCommands();

    void modelDataIsChecked_data();
    void modelDataIsChecked();
    void versionTravelsAsTenDigits_data();
    void versionTravelsAsTenDigits();
    void nameTakesSixtyCharacters();
    void modelDataShowsWhatTheCoreHolds();
    void modelDataFailures_data();
    void modelDataFailures();
    void tabCallsLeaveTheOtherGroupsAlone();

    void printerKindsOfTheCatalogue();
    void kindWithoutSerialPortDisablesPortAndBaudRate();
    void reloadShowsThePrinterSettings_data();
    void reloadShowsThePrinterSettings();
    void printerSaveSendsTheFieldsAndReadsBack();
    void printerSaveKeepsWhatThePageCannotShow_data();
    void printerSaveKeepsWhatThePageCannotShow();
    void defaultsAskForKindZero();
    void printerSaveBeforeAReadSendsNothing();
    void failedPrinterCalls_data();
    void failedPrinterCalls();

private:
    // The commands the scripted fiscal core received, by name.
    QStringList received() const;
    // The parameters of the latest command of that name, so a case that saves more than once sees
    // its last write.
    QVariantMap lastParams(const QString &command) const;
    void answerPort(quint16 port);
    void answerPrinter(const QVariantMap &settings);

    ZunderBusRig m_bus;
    // Created in initTestCase, after the timings are set, and reset by init for each row.
    std::unique_ptr<FakeServicesManager> m_manager;
};

// The timings are set before anything that could wait on the services manager runs.
void TestDriverTab::initTestCase()
{
    ServiceTimings serviceTimings;
    // A copy of the defaults with one value changed: polling every 5 ms keeps the rows that wait
    // for the service to stop short.
    serviceTimings.stopPollIntervalMs = 5;
    ServiceTimings::setCurrent(serviceTimings);
    m_manager = std::make_unique<FakeServicesManager>(QStringLiteral("svcwarden"));
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

// The state every row starts from: services manager not installed, register port 3333, printer of
// kind 1 on ttyS0, and two settings that belong to other pages. Rows override what they need.
void TestDriverTab::init()
{
    // A default State stands for "not installed", so a save asks no restart question unless the
    // case sets another state. Cases that expect no prompt after a save depend on this.
    m_manager->setState(State());
    m_manager->setActiveUnits({});
    ventrixtest::prompts().clear();
    // Neither key belongs to this tab. Both should survive whatever the tab writes.
    QVERIFY(zundersettings::put({{QStringLiteral("hostRs"), QStringLiteral("COM3")},
                                 {QStringLiteral("fsClientId"), QStringLiteral("client-7")}}));
    answerPort(3333);
    answerPrinter(printerMap(1, QStringLiteral("ttyS0"), 9600, 48, 3));
    // Comes last, so that the first command a case sees is its own.
    m_bus.zunder.clearReceived();
}

// Runs after every row, also a failed one, so a file or an answer cannot reach the next case.
void TestDriverTab::cleanup()
{
    const QString webgateFile = WebgateConfig().filePath();
    // The path is a folder after failedHttpPortWriteIsReported and a file after an ordinary save.
    // This line takes away the folder and the next one the file; each has no effect in the other's
    // case.
    QDir(webgateFile).removeRecursively();
    QFile::remove(webgateFile);
    // Takes back every scripted answer. init then answers the two reads again, while a write stays
    // unanswered until a case scripts it.
    for (const char *command : {"getvornport", "setvornport", "getvornmodeldata",
                                "setvornmodeldata", "getprintersettings", "setprintersettings"})
        m_bus.zunder.ignore(QLatin1String(command));
}

// Names in the order of arrival, with repeats, so that comparing the list checks the order and the
// number of commands together.
QStringList TestDriverTab::received() const
{
    QStringList names;
    const QList<bus::RelaydCommand> commands = m_bus.zunder.received();
    for (const bus::RelaydCommand &command : commands)
        names << command.name();
    return names;
}

// Searches from the newest command backwards. A command that was not received gives an empty map,
// and a port taken from it reads as 0, which no case expects.
QVariantMap TestDriverTab::lastParams(const QString &command) const
{
    const QList<bus::RelaydCommand> commands = m_bus.zunder.received();
    for (auto it = commands.crbegin(); it != commands.crend(); ++it) {
        if (it->name() == command)
            return it->params();
    }
    return {};
}

// Answers every later "getvornport" with this port, replacing the answer set before; init relies
// on it for 3333 and the cases for their own numbers.
void TestDriverTab::answerPort(quint16 port)
{
    m_bus.zunder.answer(QStringLiteral("getvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), port}});
}

// The map is given back as it is, so a case can let the fiscal core hold values the page cannot
// show.
void TestDriverTab::answerPrinter(const QVariantMap &settings)
{
    m_bus.zunder.answer(QStringLiteral("getprintersettings"), QStringLiteral("printerSettings"),
                        settings);
}

// The time counts just when the closing is on and the text has the form hh:mm. Everything else is
// shown as 00:00.
void TestDriverTab::reloadShowsTheNetworkSettings_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("time");

    const QString on = QStringLiteral("autoCloseCycle");
    const QString at = QStringLiteral("cycleClosingTime");
    QTest::newRow("on at 23:05") << QVariantMap {{on, true}, {at, QStringLiteral("23:05")}} << true
                                 << "23:05";
    QTest::newRow("on without a time") << QVariantMap {{on, true}} << true << "00:00";
    // 25:99 has the right form but is no time of day, so it ends like a missing one.
    QTest::newRow("on at a time that is none")
            << QVariantMap {{on, true}, {at, QStringLiteral("25:99")}} << true << "00:00";
    // Seconds make the text fail the expected form; the hours and minutes are not picked out of
    // it.
    QTest::newRow("on at a time of another form")
            << QVariantMap {{on, true}, {at, QStringLiteral("23:05:00")}} << true << "00:00";
    QTest::newRow("off") << QVariantMap() << false << "00:00";
    // A stored time is not shown while the closing is off: 23:05 in the object, 00:00 in the
    // field.
    QTest::newRow("off with a time")
            << QVariantMap {{on, false}, {at, QStringLiteral("23:05")}} << false << "00:00";
}

// The group gathers its values from three places: the port from a command to the fiscal core, the
// closing from the settings object and the HTTP port from the web gate's file.
void TestDriverTab::reloadShowsTheNetworkSettings()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, checked);
    QFETCH(QString, time);
    QVERIFY(zundersettings::put(settings));
    answerPort(5555);
    // Written to the file before the page exists, so 9090 in the field must have been read from
    // there.
    QVERIFY(WebgateConfig().setPort(9090));
    DrvNetworkWidget page;

    press(page, "pbReload");
    QCOMPARE(child<QSpinBox>(page, "sbVornPort")->value(), 5555);
    QCOMPARE(child<QSpinBox>(page, "sbHttpPort")->value(), 9090);
    QCOMPARE(child<QCheckBox>(page, "cbCloseCycle")->isChecked(), checked);
    QCOMPARE(child<QTimeEdit>(page, "teCycleTime")->time().toString(QStringLiteral("hh:mm")), time);
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // The group's own button asks for the register's port alone; the printer settings are not read
    // with it.
    QCOMPARE(received(), texts({"getvornport"}));
    // A reload must not write, not even to tidy up a time that is none.
    QCOMPARE(zundersettings::storedContent(), settings);
}

// "Off" is stored by taking both keys out, not by a false value: the row "turned off" ends with
// the foreign keys alone.
void TestDriverTab::saveWritesTheNetworkSettings_data()
{
    QTest::addColumn<QVariantMap>("before");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<QString>("typedTime");
    QTest::addColumn<QVariantMap>("after");

    const QString on = QStringLiteral("autoCloseCycle");
    const QString at = QStringLiteral("cycleClosingTime");
    const QVariantMap others {{QStringLiteral("hostRs"), QStringLiteral("COM3")},
                              {QStringLiteral("remoteCashierPsw"), QStringLiteral("secret")}};
    // The starting point of three rows: closing on at 08:00, beside two keys of other pages.
    QVariantMap wasOn = others;
    wasOn.insert(on, true);
    wasOn.insert(at, QStringLiteral("08:00"));
    QVariantMap onAt2305 = others;
    onAt2305.insert(on, true);
    onAt2305.insert(at, QStringLiteral("23:05"));

    // From on at 08:00 to off: "autoCloseCycle" and "cycleClosingTime" both go, "hostRs" and
    // "remoteCashierPsw" stay.
    QTest::newRow("turned off") << wasOn << true << QString() << others;
    QTest::newRow("turned on at 23:05") << others << true << "2305" << onAt2305;
    QTest::newRow("new time") << wasOn << false << "2305" << onAt2305;
    QTest::newRow("unchanged") << wasOn << false << QString() << wasOn;
}

// One press on save writes to all three places. Each typed value differs from what the reload
// showed, so a field that was not sent or not read back is noticed.
void TestDriverTab::saveWritesTheNetworkSettings()
{
    QFETCH(QVariantMap, before);
    QFETCH(bool, toggle);
    QFETCH(QString, typedTime);
    QFETCH(QVariantMap, after);
    QVERIFY(zundersettings::put(before));
    DrvNetworkWidget page;
    press(page, "pbReload");
    // Kept for the row that turns the closing off: the object holds no time afterwards, and the
    // field is expected to go on showing this one.
    const QTime shownTime = child<QTimeEdit>(page, "teCycleTime")->time();

    if (toggle)
        QTest::mouseClick(child<QCheckBox>(page, "cbCloseCycle"), Qt::LeftButton);
    if (!typedTime.isEmpty()) {
        auto *timeField = child<QTimeEdit>(page, "teCycleTime");
        timeField->setFocus();
        // As a click on the hours does.
        timeField->setSelectedSection(QDateTimeEdit::HourSection);
        // The first two digits fill the hours and move the selection on to the minutes: "2305"
        // becomes 23:05.
        QTest::keyClicks(timeField, typedTime);
    }
    typeInto(child<QSpinBox>(page, "sbVornPort"), QStringLiteral("6000"));
    typeInto(child<QSpinBox>(page, "sbHttpPort"), QStringLiteral("9091"));
    // The fiscal core answers with the port it stored.
    m_bus.zunder.answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), 6001}});
    // Drops the "getvornport" of the reload, so that the list below holds what the save sent.
    m_bus.zunder.clearReceived();

    press(page, "pbSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(zundersettings::storedContent(), after);
    // No "getvornport" follows the write: the answer to "setvornport" already carries the stored
    // port.
    QCOMPARE(received(), texts({"setvornport"}));
    QCOMPARE(lastParams(QStringLiteral("setvornport")).value(QStringLiteral("port")).toInt(), 6000);
    // 6000 was typed and sent, 6001 was answered. Showing 6001 proves that the field follows the
    // answer and not the typing.
    QCOMPARE(child<QSpinBox>(page, "sbVornPort")->value(), 6001);
    QCOMPARE(int(WebgateConfig().port()), 9091);
    // The check box and time show what was read back; turned off, the time stays.
    QCOMPARE(child<QCheckBox>(page, "cbCloseCycle")->isChecked(),
             after.contains(QStringLiteral("autoCloseCycle")));
    // Takes the stored time if there is one and otherwise the time shown before the save. For
    // "turned off" that is 08:00 from the reload.
    const QString expectedTime = after.value(QStringLiteral("cycleClosingTime"),
                                             shownTime.toString(QStringLiteral("hh:mm")))
                                         .toString();
    QCOMPARE(child<QTimeEdit>(page, "teCycleTime")->time().toString(QStringLiteral("hh:mm")),
             expectedTime);
}

// Follows one field through its states: not read, typed and written, read badly again, typed and
// not yet written. What matters is whether the number came from the user or from the fiscal core.
void TestDriverTab::failedPortReadIsNeverWrittenBack()
{
    // Overrides the answer init scripted, so the read runs into its timeout.
    m_bus.zunder.ignore(QStringLiteral("getvornport"));
    m_bus.zunder.answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), 7000}});
    DrvNetworkWidget page;
    auto *port = child<QSpinBox>(page, "sbVornPort");
    PromptRecorder &prompts = ventrixtest::prompts();

    {
        // The block limits the shortened wait to this press; the calls after it have their usual
        // time.
        const ZunderWaits silence(ZunderWaits::SilenceMs);
        press(page, "pbReload");
    }
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Critical);
    QCOMPARE(prompts.last().title, QStringLiteral("Настройки сети"));
    // What was not read, who did not answer, and which button tries again.
    for (const char *said : {"TCP порт ВОРН 3.1", "Фискальное ядро не ответило", "\"Обновить\""})
        QVERIFY2(prompts.last().text.contains(QString::fromUtf8(said)),
                 qPrintable(prompts.last().text));
    // No number that could pass for the register's port.
    QCOMPARE(port->text(), QStringLiteral("—"));

    // A field without the register's port is not written, the rest is.
    QTest::mouseClick(child<QCheckBox>(page, "cbCloseCycle"), Qt::LeftButton);
    press(page, "pbSave");
    // The save leaves the port out instead of sending the spin box's number, which is hidden
    // behind the dash.
    QVERIFY(!received().contains(QStringLiteral("setvornport")));
    // The second prompt comes from the save and says that the port was left out and what the user
    // can do.
    QCOMPARE(prompts.count(), 2);
    for (const char *said : {"TCP порт ВОРН 3.1 не записан", "введите порт"})
        QVERIFY2(prompts.last().text.contains(QString::fromUtf8(said)),
                 qPrintable(prompts.last().text));
    // The closing is stored in the same press, so one unread field does not hold back the others.
    QCOMPARE(zundersettings::storedContent().value(QStringLiteral("autoCloseCycle")),
             QVariant(true));
    // The settings were read before they were written, so the foreign key is still in the object.
    QCOMPARE(zundersettings::storedContent().value(QStringLiteral("hostRs")),
             QVariant(QStringLiteral("COM3")));

    // A port the user typed is written.
    typeInto(port, QStringLiteral("7000"));
    press(page, "pbSave");
    // Still two: with a port typed, the save has nothing to complain about.
    QCOMPARE(prompts.count(), 2);
    QCOMPARE(lastParams(QStringLiteral("setvornport")).value(QStringLiteral("port")).toInt(), 7000);

    // A later failed read lets go of the port the write gave back: it is no longer known
    // to be the register's. Before, it stayed beside "не получен".
    {
        const ZunderWaits silence(ZunderWaits::SilenceMs);
        press(page, "pbReload");
    }
    QCOMPARE(prompts.count(), 3);
    // 7000 came back from the fiscal core and was not typed since, so the failed read clears it.
    QCOMPARE(port->text(), QStringLiteral("—"));

    // One the user typed since stays for the next "Записать".
    typeInto(port, QStringLiteral("7001"));
    {
        const ZunderWaits silence(ZunderWaits::SilenceMs);
        press(page, "pbReload");
    }
    QCOMPARE(prompts.count(), 4);
    // The read failed the same way as before, but 7001 is the user's own entry and stays.
    QCOMPARE(port->value(), 7001);
}

// The counterpart for the settings object: it is written as a whole, so a save without a
// successful read could wipe the keys of the other pages.
void TestDriverTab::failedSettingsReadIsNeverWrittenBack()
{
    const QVariantMap settings {{QStringLiteral("hostRs"), QStringLiteral("COM3")},
                                {QStringLiteral("remoteCashierPsw"), QStringLiteral("secret")}};
    QVERIFY(zundersettings::put(settings));
    DrvNetworkWidget page;
    QTest::mouseClick(child<QCheckBox>(page, "cbCloseCycle"), Qt::LeftButton);

    // A broker that hangs answers no read; a write would reach it once it is back.
    m_bus.broker.pause();
    {
        // The whole broker is silent here, not just one command, so the waits for objects are
        // named as well as those for commands.
        const ZunderWaits silence(ZunderWaits::SilenceMs, ZunderWaits::CommandsAndObjects);
        press(page, "pbSave");
    }
    m_bus.broker.resume();
    PromptRecorder &prompts = ventrixtest::prompts();
    // At least one and not exactly one: the ports may fail in the same save and add to what is
    // told. The text about the closing is looked for in the first prompt.
    QVERIFY(prompts.count() >= 1);
    QVERIFY2(prompts.prompts().first().text.contains(
                     QStringLiteral("автоматическое закрытие смены не записано")),
             qPrintable(prompts.prompts().first().text));

    // A read through the same connection comes after anything the page sent before.
    QTRY_VERIFY_WITH_TIMEOUT((prompts.clear(), press(page, "pbReload"), prompts.count() == 0),
                             30000);
    // The page's later reads have gone through by now, so a write held up in the hanging broker
    // would have arrived and changed the object.
    QCOMPARE(zundersettings::storedContent(), settings);
    QVERIFY(!child<QCheckBox>(page, "cbCloseCycle")->isChecked());
}

// The box shows neither on nor off before a read, and cannot be chosen: before, it showed a
// filled square, which passes for on. The closing the fiscal core holds stays when the rest
// is written.
void TestDriverTab::unreadShiftClosingStaysAsStored()
{
    // On at 08:00 in the object, while the page is built without a reload: a page that took its
    // blank box for "off" would remove both keys.
    const QVariantMap settings {{QStringLiteral("hostRs"), QStringLiteral("COM3")},
                                {QStringLiteral("autoCloseCycle"), true},
                                {QStringLiteral("cycleClosingTime"), QStringLiteral("08:00")}};
    QVERIFY(zundersettings::put(settings));
    m_bus.zunder.answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), 6000}});
    DrvNetworkWidget page;
    auto *closing = child<QCheckBox>(page, "cbCloseCycle");
    QCOMPARE(closing->checkState(), Qt::Unchecked);
    QVERIFY(!closing->isEnabled());
    QVERIFY(!child<QTimeEdit>(page, "teCycleTime")->isEnabled());
    // The time field shows the same dash as an unread port, so no time can be mistaken for the
    // stored one.
    QCOMPARE(child<QTimeEdit>(page, "teCycleTime")->text(), QStringLiteral("—"));

    // Both ports are typed because an unread one would raise a prompt of its own, and this case
    // expects none.
    typeInto(child<QSpinBox>(page, "sbVornPort"), QStringLiteral("6000"));
    typeInto(child<QSpinBox>(page, "sbHttpPort"), QStringLiteral("8088"));
    press(page, "pbSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // The unchecked box was not taken for "off": both keys are still there with their values.
    QCOMPARE(zundersettings::storedContent(), settings);
    // What the write read back.
    QCOMPARE(closing->checkState(), Qt::Checked);
    QVERIFY(child<QTimeEdit>(page, "teCycleTime")->isEnabled());
    // The save reads the settings although it leaves the closing alone, and that read fills the
    // box and the time.
    QCOMPARE(child<QTimeEdit>(page, "teCycleTime")->time(), QTime(8, 0));
    QVERIFY(child<QTimeEdit>(page, "teCycleTime")->text().startsWith(QStringLiteral("08:00")));
    // Once read, the box is the user's to choose.
    QVERIFY(closing->isEnabled());
    // A click turns the box off on the page; nothing is saved here.
    clickBox(closing);
    QCOMPARE(closing->checkState(), Qt::Unchecked);
}

void TestDriverTab::failedHttpPortWriteIsReported()
{
    // A folder in the file's place: the file cannot be written.
    const QString file = WebgateConfig().filePath();
    // mkpath creates a folder with the file's own name. cleanup takes it away again.
    QVERIFY(QDir().mkpath(file));
    DrvNetworkWidget page;
    press(page, "pbReload");
    m_bus.zunder.answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), 3333}});

    press(page, "pbSave");
    // One prompt in all, so the reload before did not complain about the folder; the failed write
    // is what gets reported.
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const QString said = ventrixtest::prompts().last().text;
    // The message has to name the field and the path of the file, so that the user can see what
    // stands in the way.
    QVERIFY2(said.contains(QStringLiteral("HTTP порт")) && said.contains(file), qPrintable(said));
    // The failure of the file does not stop the port from going to the fiscal core.
    QVERIFY(received().contains(QStringLiteral("setvornport")));
}

// The question depends on the manager's state alone: it is asked when the service runs, and not
// when it is stopped or not installed. The calls are what the tab then asks of the manager, and
// the problem is what a second prompt must contain.
void TestDriverTab::networkSaveOffersTheRestart_data()
{
    QTest::addColumn<State>("manager");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("problem");

    const QStringList restarted = texts({"stop", "start"});
    QTest::newRow("not installed")
            << State() << false << QMessageBox::NoButton << QStringList() << QString();
    QTest::newRow("stopped") << State::installedAndStopped() << false << QMessageBox::NoButton
                             << QStringList() << QString();
    // Declining ends the matter: no call to the manager and no further prompt.
    QTest::newRow("running, declined") << State::installedAndRunning() << true << QMessageBox::No
                                       << QStringList() << QString();
    QTest::newRow("running, restarted")
            << State::installedAndRunning() << true << QMessageBox::Yes << restarted << QString();
    // The stop takes effect after a delay, so the tab has to wait for it before it starts the
    // service again.
    QTest::newRow("stops slowly") << State::installedAndRunning().stopsAfter(5) << true
                                  << QMessageBox::Yes << restarted << QString();
    // The service does not stop at all. The start is still asked for, and the user is told that
    // the service did not stop.
    QTest::newRow("does not stop") << State::installedAndRunning().stopsAfter(-1) << true
                                   << QMessageBox::Yes << restarted << NotStopped;
    // The stop works and the start is refused, so the warning speaks of the service's next start.
    QTest::newRow("start refused") << State::installedAndRunning().refusing(QStringLiteral("start"))
                                   << true << QMessageBox::Yes << restarted << NotStarted;
}

// The manager's state is set after the reload and before the save, so the tab has to look at it
// when it saves and not when it is built.
void TestDriverTab::networkSaveOffersTheRestart()
{
    QFETCH(State, manager);
    QFETCH(bool, asked);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, calls);
    QFETCH(QString, problem);
    m_bus.zunder.answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), 3333}});
    DrvNetworkWidget page;
    press(page, "pbReload");
    m_manager->setState(manager);
    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.answerNext(answer);

    // Asked whether or not anything changed.
    press(page, "pbSave");
    // Question and problem are separate prompts: "running, declined" gives 1 + 0 = 1, "does not
    // stop" gives 1 + 1 = 2, and "stopped" gives none.
    QCOMPARE(prompts.count(), (asked ? 1 : 0) + (problem.isEmpty() ? 0 : 1));
    if (asked) {
        // The question comes first and the problem, if there is one, last; the checks below rely
        // on that order.
        const PromptRecorder::Prompt question = prompts.prompts().first();
        QCOMPARE(question.icon, QMessageBox::Question);
        QCOMPARE(question.title, QStringLiteral("Конфигурация драйвера"));
        QCOMPARE(question.text, QStringLiteral("Для применения настроек необходимо "
                                               "перезапустить службу. Перезапустить?"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        // The tab names no default button, so Enter is not tied to restarting by its own choice.
        QCOMPARE(question.defaultButton, QMessageBox::NoButton);
    }
    if (!problem.isEmpty()) {
        QCOMPARE(prompts.last().icon, QMessageBox::Warning);
        QCOMPARE(prompts.last().title, QStringLiteral("Конфигурация драйвера"));
        QVERIFY2(prompts.last().text.contains(problem), qPrintable(prompts.last().text));
    }
    // Compares the order too: "stop" has to come before "start".
    QCOMPARE(m_manager->calls(), calls);
    // Written in any case.
    QVERIFY(received().contains(QStringLiteral("setvornport")));
}

// The translator marks the texts of the context "DrvNetworkWidget" with "#". A question looked up
// in another class's context would come without the mark, and its translation would be missed.
void TestDriverTab::restartQuestionInTheTabsOwnWords()
{
    m_bus.zunder.answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), 3333}});
    DrvNetworkWidget page;
    press(page, "pbReload");
    m_manager->setState(State::installedAndRunning());
    // Installed just for the save and removed before the comparisons, so the texts of other cases
    // stay unmarked.
    MarkingTranslator translator("DrvNetworkWidget");
    QCoreApplication::installTranslator(&translator);

    press(page, "pbSave");
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("#Конфигурация драйвера"));
    QCOMPARE(ventrixtest::prompts().last().text,
             QStringLiteral("#Для применения настроек необходимо перезапустить службу. "
                            "Перезапустить?"));
}

void TestDriverTab::portTheSystemDoesNotHoldIsToldWithItsCommands_data()
{
    // The system's units that are active, and what the notice says; no notice when empty.
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<QStringList>("said");

    const QString enable = QStringLiteral("sudo systemctl enable --now %1 && sudo systemctl "
                                          "restart svcwarden");
    const QString disable = QStringLiteral("sudo systemctl disable --now %1 && sudo systemctl "
                                           "restart svcwarden");
    // The port moves from 3333, which init lets the fiscal core answer, to 4444. The notice names
    // both ports and gives one command to start the new unit and one to drop the old.
    // "sshd.socket" is there as a unit that has nothing to do with it.
    QTest::newRow("the old port held on the loopback addresses")
            << texts({"svcwarden-register@3333.socket", "sshd.socket"})
            << QStringList {QStringLiteral("на порту 4444"), QStringLiteral("на порту 3333"),
                            enable.arg(QStringLiteral("svcwarden-register@4444.socket")),
                            disable.arg(QStringLiteral("svcwarden-register@3333.socket"))};
    // The commands keep the kind of unit that holds the old port: a network unit is replaced by a
    // network unit and not by the loopback one.
    QTest::newRow("the old port held on every address")
            << texts({"svcwarden-register-network@3333.socket"})
            << QStringList {enable.arg(QStringLiteral("svcwarden-register-network@4444.socket")),
                            disable.arg(QStringLiteral("svcwarden-register-network@3333.socket"))};
    // A unit for 4444 is active already, so there is nothing to start and no notice.
    QTest::newRow("the new port held already")
            << texts({"svcwarden-register@3333.socket", "svcwarden-register@4444.socket"})
            << QStringList();
    // An installation without the socket units: kovar listens on the port itself.
    QTest::newRow("no register port held") << texts({"sshd.socket"}) << QStringList();
}

// kovar serves only the ports the system holds for it: a port it does not hold yet is
// written all the same, and the administrator is told which unit to start and which to let
// go afterwards, whether or not the services manager was restarted.
void TestDriverTab::portTheSystemDoesNotHoldIsToldWithItsCommands()
{
    QFETCH(QStringList, active);
    QFETCH(QStringList, said);
    // The units are set here while the manager's state stays "not installed" from init. No restart
    // question gets in the way, and one prompt can be nothing but the notice.
    m_manager->setActiveUnits(active);
    m_bus.zunder.answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                        {{QStringLiteral("port"), 4444}});
    DrvNetworkWidget page;
    press(page, "pbReload");
    typeInto(child<QSpinBox>(page, "sbVornPort"), QStringLiteral("4444"));

    press(page, "pbSave");
    // The port is written whether or not the system holds it; the notice comes in addition.
    QCOMPARE(lastParams(QStringLiteral("setvornport")).value(QStringLiteral("port")).toInt(), 4444);
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), said.isEmpty() ? 0 : 1);
    // Without a notice there is no last prompt to look at.
    if (said.isEmpty())
        return;
    QCOMPARE(prompts.last().icon, QMessageBox::Information);
    QCOMPARE(prompts.last().title, QStringLiteral("Конфигурация драйвера"));
    for (const QString &part : said)
        QVERIFY2(prompts.last().text.contains(part), qPrintable(prompts.last().text));
}

// The model is checked before the name: with model 0 and no name the message is about the model.
// The name is complained about just when the model passes, as with 1 and 255.
void TestDriverTab::modelDataIsChecked_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    // Null: the model as the page shows it before any read.
    QTest::newRow("model not read") << QString() << "Кесса"
                                    << "Не корректный номер модели";
    QTest::newRow("model 0") << "0"
                             << "Кесса"
                             << "Не корректный номер модели";
    QTest::newRow("model 0, no name") << "0" << QString() << "Не корректный номер модели";
    QTest::newRow("no name") << "1" << QString() << "Не корректное наименование модели";
    QTest::newRow("no name, model 255")
            << "255" << QString() << "Не корректное наименование модели";
}

// Both checks happen on the page, so a bad entry ends in one message and no command.
void TestDriverTab::modelDataIsChecked()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(QString, message);
    DrvNetworkWidget page;
    // A null string means "do not type": the field has to show the dash of an unread value, and
    // saving in that state counts as a bad model. An entered "0" takes the other branch and ends
    // in the same message.
    if (model.isNull())
        QCOMPARE(child<QSpinBox>(page, "sbVornModel")->text(), QStringLiteral("—"));
    else
        typeInto(child<QSpinBox>(page, "sbVornModel"), model);
    typeInto(child<QLineEdit>(page, "leVornName"), name);

    press(page, "pbVornSave");
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Critical);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Запись версии и модели"));
    QCOMPARE(ventrixtest::prompts().last().text, message);
    // init cleared the record and the page was not reloaded, so anything in the list would have
    // been sent by the refused save.
    QVERIFY(received().isEmpty());
}

// The version is five groups of two digits, sent without the dots. A group that is not full gets a
// leading zero and an empty one becomes 00.
void TestDriverTab::versionTravelsAsTenDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");

    QTest::newRow("all groups") << "0001000001"
                                << "0001000001";
    QTest::newRow("with dots") << "12.34.56.78.90"
                               << "1234567890";
    // "1" stands in the first group and becomes 01; the four empty groups follow as 00, which
    // gives 0100000000.
    QTest::newRow("one digit in the first group") << "1"
                                                  << "0100000000";
    // A typed dot moves on to the next group, so five single digits become 01 02 03 04 05.
    QTest::newRow("single digits") << "1.2.3.4.5"
                                   << "0102030405";
    // A blank version is allowed: it travels as ten zeros and raises no message.
    QTest::newRow("blank") << QString() << "0000000000";
}

void TestDriverTab::versionTravelsAsTenDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    // The answer repeats the version that should be sent, so the page has a complete record to
    // show after the write.
    m_bus.zunder.answer(QStringLiteral("setvornmodeldata"), QStringLiteral("modelData"),
                        {{QStringLiteral("model"), 3},
                         {QStringLiteral("ver"), sent},
                         {QStringLiteral("name"), QStringLiteral("Кесса")}});
    DrvNetworkWidget page;
    typeInto(child<QSpinBox>(page, "sbVornModel"), QStringLiteral("3"));
    typeInto(child<QLineEdit>(page, "leVornName"), QStringLiteral("Кесса"));
    auto *version = child<QLineEdit>(page, "leVornVersion");
    version->setFocus();
    // Moves the cursor to the start of the field; otherwise the digits could land in a later
    // group.
    QTest::keyClick(version, Qt::Key_Home);
    typeText(version, typed);

    press(page, "pbVornSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    const QVariantMap params = lastParams(QStringLiteral("setvornmodeldata"));
    // Compared as text, because as a number the version would lose its leading zeros.
    QCOMPARE(params.value(QStringLiteral("ver")).toString(), sent);
    QCOMPARE(params.value(QStringLiteral("model")).toInt(), 3);
    QCOMPARE(params.value(QStringLiteral("name")).toString(), QStringLiteral("Кесса"));
}

void TestDriverTab::nameTakesSixtyCharacters()
{
    const QString sixty(60, QLatin1Char('N'));
    m_bus.zunder.answer(QStringLiteral("setvornmodeldata"), QStringLiteral("modelData"),
                        {{QStringLiteral("model"), 1},
                         {QStringLiteral("ver"), QStringLiteral("0000000000")},
                         {QStringLiteral("name"), sixty}});
    DrvNetworkWidget page;
    typeInto(child<QSpinBox>(page, "sbVornModel"), QStringLiteral("1"));
    // 61 characters are typed. The field drops the last one, so the "X" is neither shown nor sent.
    typeInto(child<QLineEdit>(page, "leVornName"), sixty + QStringLiteral("X"));
    QCOMPARE(child<QLineEdit>(page, "leVornName")->text(), sixty);

    press(page, "pbVornSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(lastParams(QStringLiteral("setvornmodeldata")).value(QStringLiteral("name")),
             QVariant(sixty));
}

// First the read and then the write: the page shows the version with dots, sends it without them,
// and afterwards shows the answer instead of what it sent.
void TestDriverTab::modelDataShowsWhatTheCoreHolds()
{
    m_bus.zunder.answer(QStringLiteral("getvornmodeldata"), QStringLiteral("modelData"),
                        {{QStringLiteral("model"), 7},
                         {QStringLiteral("ver"), QStringLiteral("0001000001")},
                         {QStringLiteral("name"), QStringLiteral("Кесса Лайт")}});
    DrvNetworkWidget page;
    press(page, "pbVornReload");
    QCOMPARE(child<QSpinBox>(page, "sbVornModel")->value(), 7);
    QCOMPARE(child<QLineEdit>(page, "leVornVersion")->text(), QStringLiteral("00.01.00.00.01"));
    QCOMPARE(child<QLineEdit>(page, "leVornName")->text(), QStringLiteral("Кесса Лайт"));

    // The fiscal core's answer to a write is what the page shows.
    m_bus.zunder.answer(QStringLiteral("setvornmodeldata"), QStringLiteral("modelData"),
                        {{QStringLiteral("model"), 9},
                         {QStringLiteral("ver"), QStringLiteral("0203040506")},
                         {QStringLiteral("name"), QStringLiteral("Stored")}});
    press(page, "pbVornSave");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // Nothing was typed between the read and the save, so the record must go back unchanged. The
    // zeros at the front of the version show whether the way through the field keeps them.
    QCOMPARE(lastParams(QStringLiteral("setvornmodeldata")),
             (QVariantMap {{QStringLiteral("model"), 7},
                           {QStringLiteral("ver"), QStringLiteral("0001000001")},
                           {QStringLiteral("name"), QStringLiteral("Кесса Лайт")}}));
    // 7 was sent and 9 was answered, and the field shows 9.
    QCOMPARE(child<QSpinBox>(page, "sbVornModel")->value(), 9);
    QCOMPARE(child<QLineEdit>(page, "leVornVersion")->text(), QStringLiteral("02.03.04.05.06"));
    QCOMPARE(child<QLineEdit>(page, "leVornName")->text(), QStringLiteral("Stored"));
}

// Combines the two buttons with the two ways to fail, no answer and a refusal. One more row lets a
// good read come first, to tell read values from typed ones.
void TestDriverTab::modelDataFailures_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("refused");
    // The fields hold what an earlier read showed, not what the user typed.
    QTest::addColumn<bool>("readBefore");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const QString read = QStringLiteral("Получение версии и модели");
    const QString readFailed = QStringLiteral("Ошибка получения версии и модели");
    const QString write = QStringLiteral("Запись версии и модели");
    const QString writeFailed = QStringLiteral("Ошибка Записи версии и модели");
    QTest::newRow("read unanswered")
            << QByteArray("pbVornReload") << false << false << read << readFailed;
    QTest::newRow("read refused") << QByteArray("pbVornReload") << true << false << read
                                  << readFailed;
    QTest::newRow("read refused after a read")
            << QByteArray("pbVornReload") << true << true << read << readFailed;
    QTest::newRow("write unanswered")
            << QByteArray("pbVornSave") << false << false << write << writeFailed;
    QTest::newRow("write refused")
            << QByteArray("pbVornSave") << true << false << write << writeFailed;
}

// Each failure says why and which button tries again; what the user typed stays, what was
// read before goes. Before, a failed read said only its own title.
void TestDriverTab::modelDataFailures()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, refused);
    QFETCH(bool, readBefore);
    QFETCH(QString, title);
    QFETCH(QString, text);
    DrvNetworkWidget page;
    if (readBefore) {
        m_bus.zunder.answer(QStringLiteral("getvornmodeldata"), QStringLiteral("modelData"),
                            {{QStringLiteral("model"), 7},
                             {QStringLiteral("ver"), QStringLiteral("0001000001")},
                             {QStringLiteral("name"), QStringLiteral("Кесса Лайт")}});
        press(page, "pbVornReload");
        QCOMPARE(child<QLineEdit>(page, "leVornName")->text(), QStringLiteral("Кесса Лайт"));
    } else {
        // Typed values in all three fields; the checks at the end expect them to survive the
        // failure, whichever button was pressed.
        typeInto(child<QSpinBox>(page, "sbVornModel"), QStringLiteral("12"));
        typeInto(child<QLineEdit>(page, "leVornVersion"), QStringLiteral("0102030405"));
        typeInto(child<QLineEdit>(page, "leVornName"), QStringLiteral("Typed"));
    }
    if (refused) {
        m_bus.zunder.refuse(QStringLiteral("getvornmodeldata"), 0x7A, QStringLiteral("no"));
        m_bus.zunder.refuse(QStringLiteral("setvornmodeldata"), 0x7A, QStringLiteral("no"));
    } else {
        // The read is silenced here. The write has no answer scripted in this case, so it stays
        // unanswered without a line of its own.
        m_bus.zunder.ignore(QStringLiteral("getvornmodeldata"));
    }

    // Optional because just the unanswered rows need the short wait, and because it has to begin
    // before the press and end after it, which a block inside the "if" could not do.
    std::optional<ZunderWaits> silence;
    if (!refused)
        silence.emplace(ZunderWaits::SilenceMs);
    // A load over what was typed asks first.
    const bool overTyped = button == "pbVornReload" && !readBefore;
    if (overTyped)
        ventrixtest::prompts().answerNext(QMessageBox::Yes);
    press(page, button.constData());
    silence.reset();
    // The question about the typed values counts as a prompt: "read refused" gives two, "read
    // refused after a read" and both write rows give one.
    QCOMPARE(ventrixtest::prompts().count(), overTyped ? 2 : 1);
    // The last prompt is the failure in every row; where the question was asked, it came before.
    const PromptRecorder::Prompt told = ventrixtest::prompts().last();
    QCOMPARE(told.icon, QMessageBox::Critical);
    QCOMPARE(told.title, title);
    const QString cause = refused ? QStringLiteral("Фискальное ядро отказало: no")
                                  : QStringLiteral("Фискальное ядро не ответило");
    const QString again = button == "pbVornReload" ? QStringLiteral("\"Обновить\"")
                                                   : QStringLiteral("\"Записать\"");
    for (const QString &said : {text, cause})
        QVERIFY2(told.text.contains(said), qPrintable(told.text));
    // True when exactly one of the two holds. Without an answer the text must name the button to
    // press again; after a refusal it must not, since trying again would meet the same refusal.
    QVERIFY2(told.text.contains(again) != refused, qPrintable(told.text));
    if (readBefore) {
        QCOMPARE(child<QSpinBox>(page, "sbVornModel")->text(), QStringLiteral("—"));
        // The four dots are what the field's mask leaves when all five groups are empty.
        QCOMPARE(child<QLineEdit>(page, "leVornVersion")->text(), QStringLiteral("...."));
        QCOMPARE(child<QLineEdit>(page, "leVornName")->text(), QString());
    } else {
        // The load was confirmed with "Yes", yet the typed values are still there: they give way
        // to an answer, not to a failure.
        QCOMPARE(child<QSpinBox>(page, "sbVornModel")->value(), 12);
        QCOMPARE(child<QLineEdit>(page, "leVornVersion")->text(), QStringLiteral("01.02.03.04.05"));
        QCOMPARE(child<QLineEdit>(page, "leVornName")->text(), QStringLiteral("Typed"));
    }
}

// Covers reload() and save() as the main window calls them. They reach less than the groups' own
// buttons, and what they leave out must neither be overwritten nor go unmentioned.
void TestDriverTab::tabCallsLeaveTheOtherGroupsAlone()
{
    m_bus.zunder.answer(QStringLiteral("setprintersettings"), QStringLiteral("printerSettings"),
                        {});
    DrvNetworkWidget page;
    typeInto(child<QSpinBox>(page, "sbVornModel"), QStringLiteral("12"));

    // The main window's "Обновить": the network and printer groups, not the model data.
    page.reload();
    // The list also fixes the order, the network group before the printer. "getvornmodeldata" is
    // missing from it, so the typed model 12 stays.
    QCOMPARE(received(), texts({"getvornport", "getprintersettings"}));
    QCOMPARE(child<QSpinBox>(page, "sbVornModel")->value(), 12);

    // Its "Записать": the printer alone, and it says what it left. Before, a port or a
    // model typed was not sent and nothing said so.
    typeInto(child<QSpinBox>(page, "sbVornPort"), QStringLiteral("4444"));
    m_bus.zunder.clearReceived();
    const QVariantMap settings = zundersettings::storedContent();
    // A running service would bring the restart question if save() touched the network group. The
    // single prompt and the empty call list below show that it does not.
    m_manager->setState(State::installedAndRunning());
    page.save();
    // The printer's write is followed by a read, so the page ends up showing what the fiscal core
    // holds.
    QCOMPARE(received(), texts({"setprintersettings", "getprintersettings"}));
    QCOMPARE(zundersettings::storedContent(), settings);
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const QString said = ventrixtest::prompts().last().text;
    // The titles are taken from the page itself, so the check holds if the wording of a group
    // changes.
    for (const char *group : {"groupBox", "groupBox_2"})
        QVERIFY2(said.contains(child<QGroupBox>(page, group)->title()), qPrintable(said));
    // Still there to be written by the groups' own buttons.
    QCOMPARE(child<QSpinBox>(page, "sbVornPort")->value(), 4444);
    QVERIFY(m_manager->calls().isEmpty());
}

// Checks the lists themselves, which later cases address by position: a changed order would make
// them choose something else.
void TestDriverTab::printerKindsOfTheCatalogue()
{
    DrvNetworkWidget page;
    auto *kinds = child<QComboBox>(page, "cbPrinterModel");
    const QList<frprint::PrinterInfo> catalogue = frprint::PrinterInfo::catalogue();
    QCOMPARE(kinds->count(), 11);
    for (int i = 0; i < kinds->count(); ++i) {
        // Item i stands for kind i + 1, so kind 5 is at index 4 and kind 10 at index 9. The other
        // cases count on this offset.
        QCOMPARE(kinds->itemData(i).toInt(), i + 1);
        QCOMPARE(kinds->itemText(i), catalogue.at(i).name());
    }
    auto *rates = child<QComboBox>(page, "cbPrinterBaudRate");
    QStringList rateTexts;
    for (int i = 0; i < rates->count(); ++i)
        rateTexts << rates->itemText(i);
    QCOMPARE(rateTexts,
             texts({"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"}));
    auto *ports = child<QComboBox>(page, "cbPrinterPort");
    QStringList portNames;
    for (int i = 0; i < ports->count(); ++i)
        portNames << ports->itemText(i);
    // The expected names are asked from the machine the test runs on. Without serial ports both
    // lists are empty and still equal.
    QStringList available;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        available << info.portName();
    QCOMPARE(portNames, available);
    // Before any read no field shows a value that could pass for the fiscal core's; the
    // port and baud rate stay enabled.
    QCOMPARE(kinds->currentIndex(), -1);
    QCOMPARE(ports->currentIndex(), -1);
    QCOMPARE(rates->currentIndex(), -1);
    QVERIFY(rates->isEnabled());
    QCOMPARE(child<QSpinBox>(page, "sbSymbolsPerLine")->text(), QStringLiteral("—"));
    QCOMPARE(child<QSpinBox>(page, "sbEmptyStrings")->text(), QStringLiteral("—"));
}

// Goes through all kinds by choosing them as a user would, so the fields must react to the change
// itself, without a read or a save.
void TestDriverTab::kindWithoutSerialPortDisablesPortAndBaudRate()
{
    DrvNetworkWidget page;
    auto *kinds = child<QComboBox>(page, "cbPrinterModel");
    for (int index = 0; index < kinds->count(); ++index) {
        chooseItem(kinds, index);
        QCOMPARE(kinds->currentIndex(), index);
        // The kind comes from the item's data and not from its position. Kind 10, at index 9, is
        // the one without a serial port.
        const bool serial = kinds->currentData().toInt() != 10;
        for (const char *name : {"lPort", "lBaudRate"})
            QCOMPARE(child<QWidget>(page, name)->isEnabled(), serial);
        for (const char *name : {"cbPrinterPort", "cbPrinterBaudRate"})
            QCOMPARE(child<QWidget>(page, name)->isEnabled(), serial);
        // The line width and the empty lines matter for every kind, so they stay enabled for kind
        // 10 too.
        QVERIFY(child<QWidget>(page, "sbSymbolsPerLine")->isEnabled());
        QVERIFY(child<QWidget>(page, "sbEmptyStrings")->isEnabled());
    }
}

// The expected index is the kind minus 1, or -1 for a kind without an item. The last two columns
// are what the fields show, which need not be what was stored.
void TestDriverTab::reloadShowsThePrinterSettings_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<QString>("baudRate");
    QTest::addColumn<bool>("serialEnabled");
    QTest::addColumn<int>("symbols");
    QTest::addColumn<int>("emptyLines");

    QTest::newRow("kind 5") << printerMap(5, QStringLiteral("COM9"), 115200, 48, 3) << 4 << "115200"
                            << true << 48 << 3;
    QTest::newRow("image printer") << printerMap(10, QStringLiteral("png"), 9600, 64, 0) << 9
                                   << "9600" << false << 64 << 0;
    // Kind 12 has no item. With nothing chosen the page cannot tell whether a serial port is used,
    // and it shows port and baud rate disabled.
    QTest::newRow("unknown kind") << printerMap(12, QStringLiteral("COM9"), 9600, 32, 1) << -1
                                  << "9600" << false << 32 << 1;
    // Kind 11 is at index 10 and uses a serial port. 300 is not among the rates, so that box is
    // left without a choice and its text is empty.
    QTest::newRow("baud rate not in the list") << printerMap(11, QStringLiteral("COM9"), 300, 32, 1)
                                               << 10 << QString() << true << 32 << 1;
    // 200 symbols and 30 empty lines lie above the fields' limits, so the page shows 100 and 20.
    QTest::newRow("values beyond the fields")
            << printerMap(1, QStringLiteral("COM9"), 1200, 200, 30) << 0 << "1200" << true << 100
            << 20;
}

void TestDriverTab::reloadShowsThePrinterSettings()
{
    QFETCH(QVariantMap, settings);
    QFETCH(int, kindIndex);
    QFETCH(QString, baudRate);
    QFETCH(bool, serialEnabled);
    QFETCH(int, symbols);
    QFETCH(int, emptyLines);
    answerPrinter(settings);
    DrvNetworkWidget page;

    page.reload();
    // A value the page cannot show is no failure of the read, so no row raises a prompt.
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(child<QComboBox>(page, "cbPrinterModel")->currentIndex(), kindIndex);
    QCOMPARE(child<QComboBox>(page, "cbPrinterBaudRate")->currentText(), baudRate);
    QCOMPARE(child<QComboBox>(page, "cbPrinterBaudRate")->isEnabled(), serialEnabled);
    QCOMPARE(child<QComboBox>(page, "cbPrinterPort")->isEnabled(), serialEnabled);
    // No computer has a port named COM9 here.
    QCOMPARE(child<QComboBox>(page, "cbPrinterPort")->currentIndex(), -1);
    QCOMPARE(child<QSpinBox>(page, "sbSymbolsPerLine")->value(), symbols);
    QCOMPARE(child<QSpinBox>(page, "sbEmptyStrings")->value(), emptyLines);
}

// Follows one save from start to end: the page shows the stored record, the user changes it, the
// page sends the fields and then shows the record it reads back.
void TestDriverTab::printerSaveSendsTheFieldsAndReadsBack()
{
    // The machine may have no serial port at all, so the case has to work with an empty name too.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    // The fiscal core may name the port with its folder; the page shows the port's name.
    const QString port = ports.isEmpty() ? QString() : ports.last().portName();
    answerPrinter(printerMap(1, QStringLiteral("/dev/") + port, 9600, 48, 3));
    m_bus.zunder.answer(QStringLiteral("setprintersettings"), QStringLiteral("printerSettings"),
                        {});
    DrvNetworkWidget page;
    page.reload();
    if (!port.isEmpty())
        QCOMPARE(child<QComboBox>(page, "cbPrinterPort")->currentText(), port);

    // Index 4 is kind 5 and index 8 is 115200, as the expected parameters below say.
    chooseItem(child<QComboBox>(page, "cbPrinterModel"), 4);
    chooseItem(child<QComboBox>(page, "cbPrinterBaudRate"), 8);
    typeInto(child<QSpinBox>(page, "sbSymbolsPerLine"), QStringLiteral("42"));
    typeInto(child<QSpinBox>(page, "sbEmptyStrings"), QStringLiteral("5"));
    // What the fiscal core holds after the write, corrected.
    answerPrinter(printerMap(5, QStringLiteral("/dev/") + port, 115200, 40, 5));
    m_bus.zunder.clearReceived();

    page.save();
    QCOMPARE(received(), texts({"setprintersettings", "getprintersettings"}));
    // A port the page has an item for is sent under its plain name, without "/dev/". On a machine
    // without ports no item is chosen, and the stored text "/dev/" is sent as it was read.
    QCOMPARE(lastParams(QStringLiteral("setprintersettings")),
             printerMap(5, ports.isEmpty() ? QStringLiteral("/dev/") : port, 115200, 42, 5));
    // 42 was typed and sent; 40 comes from the read after the write and replaces it.
    QCOMPARE(child<QSpinBox>(page, "sbSymbolsPerLine")->value(), 40);
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

// In each row at least one of kind, port and baud rate has no item in its box. The boxes stay
// empty, and saving an empty box as a value would destroy the stored one.
void TestDriverTab::printerSaveKeepsWhatThePageCannotShow_data()
{
    QTest::addColumn<QVariantMap>("stored");

    QTest::newRow("kind without an item") << printerMap(12, QStringLiteral("ttyS0"), 9600, 48, 3);
    QTest::newRow("port without an item")
            << printerMap(2, QStringLiteral("/dev/no-such-port"), 9600, 48, 3);
    QTest::newRow("baud rate without an item") << printerMap(2, QStringLiteral("COM9"), 300, 48, 3);
    QTest::newRow("none of them") << printerMap(200, QStringLiteral("png"), 250000, 48, 3);
}

// The save starts from the record that was read and changes just what the user chose. Each row
// edits the empty lines and nothing else.
void TestDriverTab::printerSaveKeepsWhatThePageCannotShow()
{
    QFETCH(QVariantMap, stored);
    answerPrinter(stored);
    m_bus.zunder.answer(QStringLiteral("setprintersettings"), QStringLiteral("printerSettings"),
                        {});
    DrvNetworkWidget page;
    page.reload();
    typeInto(child<QSpinBox>(page, "sbEmptyStrings"), QStringLiteral("7"));

    page.save();
    // The whole record is compared: the stored map with one value replaced. A kind of 200 or a
    // rate of 250000 must come through untouched.
    QVariantMap expected = stored;
    expected.insert(QStringLiteral("emptyStringsEtEnd"), 7);
    QCOMPARE(lastParams(QStringLiteral("setprintersettings")), expected);
}

// The page does not know the defaults itself. It sends a fresh record of type DefaultPrinter and
// then reads what the fiscal core made of it.
void TestDriverTab::defaultsAskForKindZero()
{
    m_bus.zunder.answer(QStringLiteral("setprintersettings"), QStringLiteral("printerSettings"),
                        {});
    DrvNetworkWidget page;
    page.reload();
    // Scripted after the first reload, so kind 10 can reach the page just through the read that
    // follows the write.
    answerPrinter(printerMap(10, QStringLiteral("png"), 9600, 64, 0));
    m_bus.zunder.clearReceived();

    press(page, "pbDefaults");
    QCOMPARE(received(), texts({"setprintersettings", "getprintersettings"}));
    core::FrPrinterSettings defaults;
    defaults.setType(core::DefaultPrinter);
    // Nothing of the printer shown before may be mixed in: the parameters equal those of a new
    // record.
    QCOMPARE(lastParams(QStringLiteral("setprintersettings")), defaults.toMap());
    // Kind 10 from the answer stands at index 9, and being the kind without a serial port it
    // disables the port box.
    QCOMPARE(child<QComboBox>(page, "cbPrinterModel")->currentIndex(), 9);
    QVERIFY(!child<QComboBox>(page, "cbPrinterPort")->isEnabled());
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

// Blank fields are no printer: a record that was never read is not sent, since its
// defaults would replace the fiscal core's printer.
void TestDriverTab::printerSaveBeforeAReadSendsNothing()
{
    m_bus.zunder.answer(QStringLiteral("setprintersettings"), QStringLiteral("printerSettings"),
                        {});
    // Replaces the answer from init, so the read below fails and the page is left without a
    // record.
    m_bus.zunder.ignore(QStringLiteral("getprintersettings"));
    DrvNetworkWidget page;
    {
        const ZunderWaits silence(ZunderWaits::SilenceMs);
        child<FrPrinterSettingsPage>(page, "wPrinter")->reload();
    }
    // Drops the message about the failed read; the prompt counted below is the one of the save.
    ventrixtest::prompts().clear();
    // An edited field alone does not make a record: the other values are still unknown, so the
    // save must hold back all of it.
    typeInto(child<QSpinBox>(page, "sbEmptyStrings"), QStringLiteral("5"));
    m_bus.zunder.clearReceived();

    page.save();
    QVERIFY(received().isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Warning);
    // The warning has to point to the button that reads the settings, since a successful read is
    // what makes saving possible again.
    QVERIFY2(ventrixtest::prompts().last().text.contains(QStringLiteral("\"Обновить\"")),
             qPrintable(ventrixtest::prompts().last().text));
}

// "reload" and "save" stand for method calls, while "pbDefaults" is the name of a button to press.
// An empty refusal selects the silent fiscal core, and the texts expected then include the button
// to try again.
void TestDriverTab::failedPrinterCalls_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("title");
    // The fiscal core's refusal; none leaves the call unanswered.
    QTest::addColumn<QString>("refusal");
    // What the box must say: what was not done, why, and the button that tries again, which
    // a refusal would only meet again.
    QTest::addColumn<QStringList>("said");

    const QString loading = QStringLiteral("Settings loading timeout. Check services are started.");
    const QString saving = QStringLiteral("Settings saving timeout. Check services are started.");
    const QString refusal = QStringLiteral("Данная модель ККТ не может выполнить команду");
    const QString notLoaded = QStringLiteral("Настройки принтера не загружены");
    const QString notSaved = QStringLiteral("Настройки принтера не записаны");
    const QString defaultsNotSaved = QStringLiteral("по умолчанию не записаны");
    const QString reload = QStringLiteral("\"Обновить\"");
    const QString save = QStringLiteral("\"Записать\"");
    const QString defaults = QStringLiteral("\"Defaults\"");
    QTest::newRow("read refused") << "getprintersettings" << QByteArray("reload")
                                  << "Printer settings loading" << refusal
                                  << QStringList {notLoaded, refusal};
    QTest::newRow("read unanswered")
            << "getprintersettings" << QByteArray("reload") << "Printer settings loading"
            << QString() << QStringList {notLoaded, loading, reload};
    QTest::newRow("write refused")
            << "setprintersettings" << QByteArray("save") << "Printer settings saving" << refusal
            << QStringList {notSaved, refusal};
    QTest::newRow("write unanswered")
            << "setprintersettings" << QByteArray("save") << "Printer settings saving" << QString()
            << QStringList {notSaved, saving, save};
    QTest::newRow("defaults refused")
            << "setprintersettings" << QByteArray("pbDefaults") << "Printer settings saving"
            << refusal << QStringList {defaultsNotSaved, refusal};
    QTest::newRow("defaults unanswered")
            << "setprintersettings" << QByteArray("pbDefaults") << "Printer settings saving"
            << QString() << QStringList {defaultsNotSaved, saving, defaults};
}

// A failed write keeps what the user entered; a failed read lets go of what the earlier
// read showed, and nothing is written until the next one.
void TestDriverTab::failedPrinterCalls()
{
    // Reads a good record first, so that each failure meets a page that holds both stored values
    // and one typed value.
    QFETCH(QString, failing);
    QFETCH(QByteArray, action);
    QFETCH(QString, title);
    QFETCH(QString, refusal);
    QFETCH(QStringList, said);
    m_bus.zunder.answer(QStringLiteral("setprintersettings"), QStringLiteral("printerSettings"),
                        {});
    // Kind 3 is at index 2 and 19200 is in the list of rates. COM9 has no item, so the port box
    // stays empty from the start.
    answerPrinter(printerMap(3, QStringLiteral("COM9"), 19200, 48, 3));
    DrvNetworkWidget page;
    page.reload();
    typeInto(child<QSpinBox>(page, "sbEmptyStrings"), QStringLiteral("9"));
    std::optional<ZunderWaits> silence;
    // Either the failing command gets no answer and the waits are shortened, or it is refused at
    // once and the usual waits do no harm.
    if (refusal.isEmpty()) {
        m_bus.zunder.ignore(failing);
        silence.emplace(ZunderWaits::SilenceMs);
    } else {
        m_bus.zunder.refuse(failing, 0x7A, refusal);
    }
    // Drops the commands of the first reload, so the list compared below belongs to the failing
    // action.
    m_bus.zunder.clearReceived();

    // The printer group's own reload: the tab's would ask for the port too, which is
    // answered and keeps its wait.
    if (action == "reload")
        child<FrPrinterSettingsPage>(page, "wPrinter")->reload();
    else if (action == "save")
        page.save();
    else
        press(page, action.constData());
    silence.reset();
    // One prompt in every row. The printer group's reload does not ask about the typed 9 first,
    // unlike the load of the model data.
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Critical);
    QCOMPARE(ventrixtest::prompts().last().title, title);
    for (const QString &text : said)
        QVERIFY2(ventrixtest::prompts().last().text.contains(text),
                 qPrintable(ventrixtest::prompts().last().text));
    QVERIFY2(ventrixtest::prompts().last().text.contains(QStringLiteral("ещё раз"))
                     == refusal.isEmpty(),
             qPrintable(ventrixtest::prompts().last().text));
    // The failing command is sent once and is not repeated. After a failed write the page does not
    // read back either, which would replace the user's entries.
    QCOMPARE(received().filter(QStringLiteral("printer")), QStringList(failing));
    if (action != "reload") {
        // Index 2 is still kind 3: the fields keep their values, so the user can press the button
        // again without entering them anew.
        QCOMPARE(child<QComboBox>(page, "cbPrinterModel")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(page, "cbPrinterBaudRate")->currentText(),
                 QStringLiteral("19200"));
        QCOMPARE(child<QSpinBox>(page, "sbEmptyStrings")->value(), 9);
        return;
    }
    // All five fields go blank, even the one with the typed 9, which here gives way to the failed
    // read.
    for (const char *box : {"cbPrinterModel", "cbPrinterPort", "cbPrinterBaudRate"})
        QCOMPARE(child<QComboBox>(page, box)->currentIndex(), -1);
    for (const char *box : {"sbSymbolsPerLine", "sbEmptyStrings"})
        QCOMPARE(child<QSpinBox>(page, box)->text(), QStringLiteral("—"));
    // The record read before is no base for a write any more.
    ventrixtest::prompts().clear();
    m_bus.zunder.clearReceived();
    // With the record gone, the save has nothing to start from: it sends no command and ends in a
    // warning, as on a page that was not read yet.
    page.save();
    QVERIFY(received().isEmpty());
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Warning);
}

// The test object lives on the stack of this function, so its bus and its services manager are
// gone when it returns and the next class can start its own.
int runDriverTabTests(int &argc, char **argv)
{
    TestDriverTab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drivertab.moc"
