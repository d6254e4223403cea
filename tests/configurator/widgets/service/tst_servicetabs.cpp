// The service page's tabs "Доступ к ОФД" and "Состояние" in the main window against the
// scripted fiscal core: loading and saving the OFD settings through the page's buttons,
// the settings by the registered operator's INN, and the rows of the full state.

#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "ui/waitmessagewidget.h"
#include "widgets/service/frstateviewwidget.h"

#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/regdata.h"
#include "zunderclient/ofdsettings.h"
#include "zunderclient/zunderfullstate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

namespace {

// The wait of a call that a row fails: a call left unanswered sits out a short one, a
// refused call keeps the program's.
int failureWaitMs(const QString &refusal)
{
    // An empty refusal stands for a call left unanswered, the same convention fail() follows, so
    // one value of a data row sets both how the call fails and how long the page waits for it.
    return refusal.isEmpty() ? ZunderWaits::SilenceMs : core::ZunderTimings().answerWaitMs;
}

// ofdSettingsByInn() looks this up as a key of core::OfdSettings::SUPPORTED_OFD, and stateRows()
// stores it as the operator's INN. The expected "Ofd inn" row repeats the digits as a literal, so
// the two must change together.
const QString TaxcomInn = QStringLiteral("7704211201");
// These names serve both to script the fiscal core's answers and to compare with commandNames(),
// so a test that scripts a command and then checks it was sent uses one spelling.
const QString GetOfdSettings = QStringLiteral("getofdsettings");
const QString SetOfdSettings = QStringLiteral("setofdsettings");
const QString GetFullState = QStringLiteral("getfullstate");

// The one box a failed fiscal-core call leaves: an error with its title and OK, that says
// what was not done, why (the fiscal core's words shown as they stand, markup included)
// and which button tries again, unless the fiscal core refused, which it would do again.
void checkOneErrorBox(const QString &title, const QString &what, const QString &cause,
                      const QString &button, bool refused)
{
    // The checks here return from this helper only, not from the test that called it. A caller
    // that goes on to read the prompt has to ask QTest::currentTestFailed() first.
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt prompt = ventrixtest::prompts().last();
    QCOMPARE(prompt.icon, QMessageBox::Critical);
    QCOMPARE(prompt.title, title);
    // The text is read as a message box would show it: rendered when Qt takes it for rich text, as
    // it stands otherwise. A refusal "<b>нет</b>" put unescaped into rich text would render as
    // "нет", and the search for the full words below would fail; escaped, it comes back with its
    // tags.
    QTextDocument shown;
    shown.setHtml(prompt.text);
    const QString text = Qt::mightBeRichText(prompt.text) ? shown.toPlainText() : prompt.text;
    for (const QString &said : QStringList {what, cause})
        QVERIFY2(text.contains(said), qPrintable(text));
    // The quoted button name must be present exactly when the call was not refused. With refused
    // true, a text that names the button gives true != true, which is false, and the check fails.
    QVERIFY2(text.contains(QLatin1Char('"') + button + QLatin1Char('"')) != refused,
             qPrintable(text));
    QCOMPARE(prompt.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Puts the registration data into the shared objects storage under the name the page looks for.
// The tests call it after init() has built the window, so the page has to find an object that
// arrived after its construction. cleanup() removes it again.
void storeRegData(const fiscal::RegData &regData)
{
    bus::RelaydObject object;
    object.setName(fiscal::RegData::BUS_OBJECT_NAME);
    object.setContent(regData.toMap());
    object.setDateTime(QDateTime::currentDateTime());
    object.genUid();
    bus::SharedObjectsStorage().storeDelivered(object);
}

// How a fiscal-core call fails, and what the user is then told: the fiscal core's own
// refusal, shown as it stands, or the page's text for no answer.
// cause: what the box must say of why.
void failureRows(const QString &noAnswerText)
{
    // For a refusal both columns hold the same words, since the box must repeat them unchanged. In
    // the last row the refusal is empty, which fail() turns into silence, and the cause is the
    // text passed in by the caller.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("cause");

    QTest::newRow("refused") << QStringLiteral("Данная модель ККТ не может выполнить команду")
                             << QStringLiteral("Данная модель ККТ не может выполнить команду");
    QTest::newRow("refused in words that look like markup")
            << QStringLiteral("<b>нет</b>") << QStringLiteral("<b>нет</b>");
    QTest::newRow("no answer") << QString() << noAnswerText;
}

// Formats a value through the property template of the fiscal documents, so the expected rows for
// bit masks follow the template's wording and not a copy of it. Blanks at both ends are cut before
// the comparison.
QString printText(fiscal::PropertyTag tag, const QVariant &value)
{
    const auto property = fiscal::FiscalDocPropertyTemplateLoader()[tag];
    property->setValue(value);
    return property->printText(60).trimmed();
}

} // namespace

// Each data row runs against its own main window, while the bus rig is started once and shared. A
// test scripts what the fiscal core answers, presses the page's buttons, and then looks at four
// things: the commands received, the values shown, the wait boxes, and the prompts recorded in
// place of real message boxes. Commands and prompts are logs that grow until cleared, so a test
// that checks only its last click clears the received commands just before it.
class TestServiceTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void ofdTabWaitsForTheFirstLoad();
    void ofdLoad_data();
    void ofdLoad();
    void ofdLoadFailureShowsNothing_data();
    void ofdLoadFailureShowsNothing();
    void ofdSaveBeforeLoadSendsNothing();
    void ofdSaveWritesTheFormThenLoads();
    void ofdSaveFailureKeepsTheUsersValues_data();
    void ofdSaveFailureKeepsTheUsersValues();
    void ofdSettingsByInn_data();
    void ofdSettingsByInn();

    void stateTabStartsEmpty();
    void stateRows_data();
    void stateRows();
    void stateRequestedTwiceOneSetOfRows();
    void stateRequestFailureClearsTheRows_data();
    void stateRequestFailureClearsTheRows();
    void stateViewWidgetIsABareTable();

private:
    // Widgets of the main window, and of each tab: other pages use the same names.
    template<typename T>
    T *child(const char *name) const
    {
        return ventrixtest::child<T>(*m_window, name);
    }
    template<typename T>
    T *ofd(const char *name) const
    {
        return ventrixtest::child<T>(*child<QWidget>("wgtServiceCommon"), name);
    }
    QTableView *stateTable() const
    {
        return ventrixtest::child<QTableView>(*child<QWidget>("wgtServiceState"), "tableView");
    }
    // Looks for the button in the whole window, not in a tab. The load and save buttons must
    // answer while wgtServiceCommon is still disabled, which the tests of a first load and of a
    // save before any load rely on.
    void click(const char *button) const { ventrixtest::press(*m_window, button); }
    void type(const char *name, const QString &text) const;
    void setSpin(const char *name, int value) const;
    void showTab(const char *tab) const;
    void buildWindow();
    // The command is refused with the refusal, or left unanswered when there is none.
    void fail(const QString &command, const QString &refusal);
    QStringList commandNames() const;
    void scriptOfdSettings(const core::OfdSettings &settings);
    // The channel is left out, because core::OfdSettings is built here from the prefix, server,
    // port and interval alone. Tests check the combo box by itself.
    core::OfdSettings shownSettings() const;
    // No field of the OFD tab shows a value that could pass for the fiscal core's.
    void showsNoOfdSettings() const;
    QStringList rows() const;
    // A finished wait box is hidden but stays a child of the window, so this list also holds the
    // boxes of earlier calls, and tests read it in the order they were made. After one load it has
    // one entry; a save and the load that follows add two more.
    QList<WaitMessageWidget *> waitBoxes() const
    {
        return m_window->findChildren<WaitMessageWidget *>();
    }

    // Declared before m_window so that the window, which talks to the rig, is destroyed first if
    // cleanup() has not already done it.
    ZunderBusRig m_bus;
    std::unique_ptr<MainWindow> m_window;
};

// A failure here makes Qt Test skip the test functions, so none of them runs without a bus.
void TestServiceTabs::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

// The order matters. The answers are scripted and the log of commands is cleared before the window
// is built, so a command sent while the window is being constructed stays in the log. The tests
// that expect an untouched tab to have sent nothing depend on that.
void TestServiceTabs::init()
{
    ventrixtest::prompts().clear();
    scriptOfdSettings(core::OfdSettings(QStringLiteral("https://ofd.example"),
                                        QStringLiteral("ofd.example"), 7777, 1000));
    m_bus.zunder.clearReceived();
    buildWindow();
}

// The root lets go of the window before it is destroyed, or it would be left holding a dangling
// pointer. Removing the registration object keeps it from the next row, which may expect none, as
// "no registration data yet" does.
void TestServiceTabs::cleanup()
{
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
    bus::SharedObjectsStorage().remove(fiscal::RegData::BUS_OBJECT_NAME);
}

// make_unique creates the new window before the assignment destroys an old one, so the root is
// detached first and attached only once m_window holds the new one. Waiting for exposure lets
// later key presses and clicks reach a window that is really shown.
void TestServiceTabs::buildWindow()
{
    ventrixtest::root().setMainWindow(nullptr);
    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestServiceTabs::fail(const QString &command, const QString &refusal)
{
    if (refusal.isEmpty())
        m_bus.zunder.ignore(command);
    else
        m_bus.zunder.refuse(command, 0x7A, refusal);
}

void TestServiceTabs::type(const char *name, const QString &text) const
{
    ventrixtest::typeInto(ofd<QLineEdit>(name), text);
}

// Enter ends the editing, so the spin box takes the typed text as its value, within its range,
// before the test presses another button.
void TestServiceTabs::setSpin(const char *name, int value) const
{
    auto *spin = ofd<QSpinBox>(name);
    ventrixtest::typeInto(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Enter);
}

// The name must be that of a page of serviceModTabs, since QTabWidget::setCurrentWidget() accepts
// only its own pages.
void TestServiceTabs::showTab(const char *tab) const
{
    auto *tabs = child<QTabWidget>("serviceModTabs");
    tabs->setCurrentWidget(child<QWidget>(tab));
}

// Gives the names in the order received since the last clearReceived(), so comparing the whole
// list also proves that nothing else was sent.
QStringList TestServiceTabs::commandNames() const
{
    QStringList names;
    for (const bus::RelaydCommand &command : m_bus.zunder.received())
        names << command.name();
    return names;
}

// The two answers are not linked: a save is acknowledged with an empty map, and the next load
// returns the settings given here whatever was saved. A test that needs other values after a save
// has to script them before it.
void TestServiceTabs::scriptOfdSettings(const core::OfdSettings &settings)
{
    m_bus.zunder.answer(GetOfdSettings, QStringLiteral("ofdSettings"), settings.toMap());
    m_bus.zunder.answer(SetOfdSettings, QStringLiteral("ofdSettings"), {});
}

// The casts lose nothing, because the spin boxes stop at 65535 and 60000, limits that
// ofdTabWaitsForTheFirstLoad() checks, and both fit in 16 bits.
core::OfdSettings TestServiceTabs::shownSettings() const
{
    return core::OfdSettings(ofd<QLineEdit>("lePrefix")->text(), ofd<QLineEdit>("leServer")->text(),
                             quint16(ofd<QSpinBox>("sbPort")->value()),
                             quint16(ofd<QSpinBox>("sbInterval")->value()));
}

// A spin box holds a number at all times, so its text is checked for the dash and not its value.
// For the channel the index has to be -1, as index 0 is the item "Not set" and would read as an
// answer from the fiscal core.
void TestServiceTabs::showsNoOfdSettings() const
{
    for (const char *field : {"leServer", "lePrefix"})
        QCOMPARE(ofd<QLineEdit>(field)->text(), QString());
    for (const char *field : {"sbPort", "sbInterval"})
        QCOMPARE(ofd<QSpinBox>(field)->text(), QStringLiteral("—"));
    QCOMPARE(ofd<QComboBox>("cbChannel")->currentIndex(), -1);
}

// "name=value" for each row, "[name]" for a group header.
QStringList TestServiceTabs::rows() const
{
    const QAbstractItemModel *model = stateTable()->model();
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, 0).data().toString();
        const QString value = model->index(row, 1).data().toString();
        // A cell without a background brush yields a default QBrush, whose colour is black. Such a
        // row ends up as "unexpected colour" and not as a plain one.
        const QColor background
                = model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        const QColor valueBackground
                = model->index(row, 1).data(Qt::BackgroundRole).value<QBrush>().color();
        // Odd rows are put into the list and not asserted, since QCOMPARE cannot be used in a
        // function that returns a value. The comparison in the test then fails and shows them. A
        // row of two colours adds this entry and its normal one, so the count is off as well.
        if (background != valueBackground)
            list << QStringLiteral("mixed colours: ") + name;
        // A header must be grey and have no value. A grey row with a value falls through to
        // "unexpected colour".
        if (background == QColor(Qt::gray) && value.isEmpty())
            list << QLatin1Char('[') + name + QLatin1Char(']');
        else if (background == QColor(Qt::white))
            list << name + QLatin1Char('=') + value;
        else
            list << QStringLiteral("unexpected colour: ") + name;
    }
    return list;
}

void TestServiceTabs::ofdTabWaitsForTheFirstLoad()
{
    QVERIFY(!child<QWidget>("wgtServiceCommon")->isEnabled());
    showsNoOfdSettings();
    auto *channel = ofd<QComboBox>("cbChannel");
    QCOMPARE(channel->count(), 4);
    const QStringList texts = {QStringLiteral("Not set"), QStringLiteral("Ethernet"),
                               QStringLiteral("WiFi"), QStringLiteral("GSM modem")};
    // The item data is not the index: 1 is absent, so "Ethernet" at index 1 carries 2. Code that
    // mixed up the two would pick the wrong channel.
    const QList<int> data = {0, 2, 3, 4};
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(channel->itemText(i), texts.at(i));
        QCOMPARE(channel->itemData(i).toInt(), data.at(i));
    }
    QCOMPARE(ofd<QSpinBox>("sbPort")->maximum(), 65535);
    QCOMPARE(ofd<QSpinBox>("sbInterval")->maximum(), 60000);
    // Nothing may be asked of the fiscal core just because the window opened. init() cleared the
    // log before building it, so this covers the construction too.
    QVERIFY(m_bus.zunder.received().isEmpty());
}

void TestServiceTabs::ofdLoad_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("shown");

    // The interval shown is clamped to the spin box's range of 100 to 60000: 50 becomes 100 and
    // 65000 becomes 60000. The last input still fits the quint16 the settings use, whose limit is
    // 65535.
    QTest::newRow("interval in range") << 1000 << 1000;
    QTest::newRow("interval below the range") << 50 << 100;
    QTest::newRow("interval above the range") << 65000 << 60000;
}

void TestServiceTabs::ofdLoad()
{
    QFETCH(int, interval);
    QFETCH(int, shown);
    // Replaces the answer scripted by init() with other values, so the fields cannot match by
    // chance.
    scriptOfdSettings(core::OfdSettings(QStringLiteral("https://ofd.example"),
                                        QStringLiteral("10.0.0.7"), 21101, quint16(interval)));
    click("pbServiceModeReload");

    QVERIFY(child<QWidget>("wgtServiceCommon")->isEnabled());
    QCOMPARE(commandNames(), QStringList {GetOfdSettings});
    QCOMPARE(shownSettings(), core::OfdSettings(QStringLiteral("https://ofd.example"),
                                                QStringLiteral("10.0.0.7"), 21101, quint16(shown)));
    // The wait box is not modal and is hidden once the answer is in, but it still exists and can
    // be examined here.
    QCOMPARE(waitBoxes().size(), 1);
    QCOMPARE(waitBoxes().first()->text(), QStringLiteral("Loading ofd settings"));
    QCOMPARE(waitBoxes().first()->windowModality(), Qt::NonModal);
    QVERIFY(!waitBoxes().first()->isVisible());
    QCOMPARE(ventrixtest::prompts().count(), 0);

    // A save writes what is shown, the kept interval included.
    m_bus.zunder.clearReceived();
    // The first command received is the save, since a successful save is followed by a load. In
    // the row where the fiscal core held 50, the form shows 100 and 100 is what gets written.
    click("pbServiceModSave");
    QCOMPARE(
            m_bus.zunder.received().first().params().value(QStringLiteral("queryInterval")).toInt(),
            shown);
}

void TestServiceTabs::ofdLoadFailureShowsNothing_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("loadedBefore");

    const QString refusal = QStringLiteral("Данная модель ККТ не может выполнить команду");
    const QString timeout = QStringLiteral("Settings loading timeout. Check services are started.");
    // This is the row with no good load before it, so the tab has to stay disabled and blank. In
    // the others a load has filled the fields and the failure has to empty them.
    QTest::newRow("first load refused") << refusal << refusal << false;
    QTest::newRow("reload refused") << refusal << refusal << true;
    QTest::newRow("refused in words that look like markup")
            << QStringLiteral("<b>нет</b>") << QStringLiteral("<b>нет</b>") << true;
    QTest::newRow("reload unanswered") << QString() << timeout << true;
}

// Before, a refused load enabled the tab with a port, an interval and a channel that
// nothing had read; one after a good load left its values beside the error.
void TestServiceTabs::ofdLoadFailureShowsNothing()
{
    QFETCH(QString, refusal);
    QFETCH(QString, cause);
    QFETCH(bool, loadedBefore);
    // The good load must come before fail() replaces its answer. The check of the server field
    // proves there was something to clear.
    if (loadedBefore) {
        click("pbServiceModeReload");
        QVERIFY(child<QWidget>("wgtServiceCommon")->isEnabled());
        QCOMPARE(ofd<QLineEdit>("leServer")->text(), QStringLiteral("ofd.example"));
    }
    fail(GetOfdSettings, refusal);
    {
        // The wait object lives only for the failing click; the braces end it before the checks.
        const ZunderWaits failing(failureWaitMs(refusal));
        click("pbServiceModeReload");
    }

    QVERIFY(!child<QWidget>("wgtServiceCommon")->isEnabled());
    showsNoOfdSettings();
    checkOneErrorBox(QStringLiteral("Ofd settings loading"),
                     QStringLiteral("Настройки ОФД не загружены"), cause,
                     QStringLiteral("Обновить"), !refusal.isEmpty());
    QVERIFY(!waitBoxes().first()->isVisible());
}

void TestServiceTabs::ofdSaveBeforeLoadSendsNothing()
{
    click("pbServiceModSave");
    // An early save ends in a warning alone: no command goes out and no wait box is even created.
    QVERIFY(m_bus.zunder.received().isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Warning);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Ofd settings saving"));
    QVERIFY(waitBoxes().isEmpty());

    // Nor after a load that failed, even with the fields filled in by hand.
    m_bus.zunder.refuse(GetOfdSettings, 0x7A, QStringLiteral("unsupported"));
    click("pbServiceModeReload");
    type("leServer", QStringLiteral("typed.example"));
    click("pbServiceModSave");
    QCOMPARE(commandNames(), QStringList {GetOfdSettings});
    // One prompt for each click: the warning of the first save, the error of the refused load, and
    // the warning of the second save. The single command in the log is that load.
    QCOMPARE(ventrixtest::prompts().count(), 3);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Ofd settings saving"));
}

void TestServiceTabs::ofdSaveWritesTheFormThenLoads()
{
    click("pbServiceModeReload");
    type("leServer", QStringLiteral("kkt.example"));
    setSpin("sbPort", 7001);
    setSpin("sbInterval", 2500);
    type("lePrefix", QStringLiteral("https://kkt.example"));
    // The channel is shown, never saved.
    auto *channel = ofd<QComboBox>("cbChannel");
    ventrixtest::chooseItem(channel, 1);
    QCOMPARE(channel->currentIndex(), 1);
    // What the fiscal core holds after the save.
    const core::OfdSettings stored(QStringLiteral("https://kkt.example/"),
                                   QStringLiteral("kkt.example"), 7001, 3000);
    // Scripted after the first load, which had to fill the form with the values from init(), and
    // before the save, whose own load reads these.
    scriptOfdSettings(stored);
    m_bus.zunder.clearReceived();

    click("pbServiceModSave");
    // The extra parentheses keep the comma between the braces from splitting the argument of the
    // QCOMPARE macro.
    QCOMPARE(commandNames(), (QStringList {SetOfdSettings, GetOfdSettings}));
    // The save carries what the user typed and nothing about the channel, as the map is built from
    // the four settings only.
    QCOMPARE(m_bus.zunder.received().first().params(),
             core::OfdSettings(QStringLiteral("https://kkt.example"), QStringLiteral("kkt.example"),
                               7001, 2500)
                     .toMap());
    QCOMPARE(shownSettings(), stored);
    QCOMPARE(channel->currentIndex(), 1);
    const QList<WaitMessageWidget *> boxes = waitBoxes();
    // The first box belongs to the load at the start of the test; the other two show that the save
    // is followed by its own load.
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(1)->text(), QStringLiteral("Saving ofd settings"));
    QCOMPARE(boxes.at(2)->text(), QStringLiteral("Loading ofd settings"));
    for (const WaitMessageWidget *box : boxes)
        QVERIFY(!box->isVisible());
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

void TestServiceTabs::ofdSaveFailureKeepsTheUsersValues_data()
{
    failureRows(QStringLiteral("Settings saving timeout. Check services are started."));
}

void TestServiceTabs::ofdSaveFailureKeepsTheUsersValues()
{
    QFETCH(QString, refusal);
    QFETCH(QString, cause);
    // Only the save is made to fail. The load below still gets the answer from init(), and it is
    // needed because the page refuses to save before one.
    fail(SetOfdSettings, refusal);
    click("pbServiceModeReload");
    type("leServer", QStringLiteral("kkt.example"));
    m_bus.zunder.clearReceived();

    {
        const ZunderWaits failing(failureWaitMs(refusal));
        click("pbServiceModSave");
    }
    // No load may follow a failed save, because it would overwrite the values the user has just
    // typed.
    QCOMPARE(commandNames(), QStringList {SetOfdSettings});
    QCOMPARE(ofd<QLineEdit>("leServer")->text(), QStringLiteral("kkt.example"));
    checkOneErrorBox(QStringLiteral("Ofd settings saving"),
                     QStringLiteral("Настройки ОФД не записаны"), cause, QStringLiteral("Записать"),
                     !refusal.isEmpty());
    QVERIFY(!waitBoxes().last()->isVisible());
}

void TestServiceTabs::ofdSettingsByInn_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("ofdInn");
    QTest::addColumn<bool>("known");

    QTest::newRow("registered operator") << true << TaxcomInn << true;
    // The blanks must be trimmed before the lookup: the row expects the same settings as the plain
    // INN.
    QTest::newRow("INN with blanks around") << true << QStringLiteral("  7704211201 ") << true;
    QTest::newRow("operator without settings") << true << QStringLiteral("7707083893") << false;
    // The INN here is a known one, but nothing is stored on the bus, so the page has nothing to
    // look up and the form must stay as loaded.
    QTest::newRow("no registration data yet") << false << TaxcomInn << false;
}

void TestServiceTabs::ofdSettingsByInn()
{
    QFETCH(bool, registered);
    QFETCH(QString, ofdInn);
    QFETCH(bool, known);

    if (registered) {
        fiscal::RegData regData;
        regData.setOfdInn(ofdInn);
        storeRegData(regData);
    }
    // The load enables the tab, allows the save at the end, and gives the values that must remain
    // when the INN is not known.
    click("pbServiceModeReload");
    const core::OfdSettings loaded = shownSettings();
    m_bus.zunder.clearReceived();
    const int boxes = waitBoxes().size();

    ventrixtest::press(*child<QWidget>("wgtServiceCommon"), "pbFromInn");
    const core::OfdSettings expected
            = known ? core::OfdSettings::SUPPORTED_OFD.value(TaxcomInn) : loaded;
    QCOMPARE(shownSettings(), expected);
    // Filling in by INN is local: no command, no wait box and no prompt, not even when there are
    // no settings for the operator.
    QVERIFY(m_bus.zunder.received().isEmpty());
    QCOMPARE(waitBoxes().size(), boxes);
    QCOMPARE(ventrixtest::prompts().count(), 0);

    // Written only on "Записать".
    click("pbServiceModSave");
    QCOMPARE(m_bus.zunder.received().first().params(), expected.toMap());
}

void TestServiceTabs::stateTabStartsEmpty()
{
    showTab("tabServiceFrState");
    // The table already has a model before the first request, but one without rows or columns, so
    // the headings appear only with a state.
    const QAbstractItemModel *model = stateTable()->model();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 0);
    QVERIFY(m_bus.zunder.received().isEmpty());
    auto *view = stateTable();
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!view->verticalHeader()->isVisible());
}

void TestServiceTabs::stateRows_data()
{
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<bool>("withRegData");
    QTest::addColumn<QStringList>("rows");

    const QDateTime dt(QDate(2024, 3, 1), QTime(9, 30, 15));
    // No registration number, storage status or shift is set, so only the three top rows are
    // expected. The registration data is on the bus in this row, which shows that its section
    // depends on the number in the state and not on the bus object.
    core::ZunderFullState bare;
    bare.setDt(dt);
    bare.setSerial(QStringLiteral("0000000000123456"));
    bare.setCashboxVersion(QStringLiteral("0001000001"));
    const QStringList bareRows = {QStringLiteral("Dt=01.03.2024 09:30:15"),
                                  QStringLiteral("Serial number=0000000000123456"),
                                  QStringLiteral("Cashbox version=0001000001")};
    QTest::newRow("not registered, no storage, no shift") << bare.toMap() << true << bareRows;

    core::ZunderFullState full = bare;
    full.setRegNumber(QStringLiteral("0000000001012345"));
    fiscal::FsStatus fs;
    fs.setFsNumber(QStringLiteral("9999078900012345"));
    fs.setFsVersion(QStringLiteral("fn v 1.0"));
    // Closed and fiscalized are both set, and the phase expected is "Closed", so closed takes
    // precedence. The quiet state below clears only the first of them and expects "Fiscalized".
    fs.setClosed(true);
    fs.setFiscalized(true);
    fs.setHasDocumentData(true);
    fs.setCycleIsOpen(true);
    // The largest 32-bit unsigned number: passed through a signed int it would print as -1.
    fs.setLastDocNumber(4294967295u);
    fs.setLastDocDt(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    // Three texts are expected in the warnings row, from 0x80, 0x08 and 0x01. The bits of 0x70 add
    // none, which the quiet state confirms by setting them alone and expecting no such row.
    fs.setWarnings(0x80 | 0x08 | 0x01 | 0x70);
    fiscal::FsLifeTimeData lifeTime;
    lifeTime.setAvailableRegistrations(29);
    lifeTime.setCompletedRegistrations(1);
    lifeTime.setExpirationDt(QDate(2025, 3, 1));
    fs.setLifeTime(lifeTime);
    fiscal::FsOfdTransportState transport;
    transport.setOfflineDocsCount(2);
    transport.setFirstDocNumber(41);
    transport.setFirstDocDt(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 1)));
    fs.setTransportState(transport);
    full.setFsStatus(fs);
    full.setCycle(12);
    full.setCycleOpened(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    full.setLastCheckNumber(7);
    full.setCash(qtkit::FixNumber(100, qint64(150000)));

    // These values mirror what stateRows() puts into the registration data, so a change in one
    // place needs the other. The markup in the user name has to appear literally in its cell.
    const QStringList registration = {
            QStringLiteral("[Cashbox reg data]"),
            QStringLiteral("Reg number=0000000001012345"),
            QStringLiteral("Reg date=20.02.2024"),
            QStringLiteral("User name=ООО <b>РОМАШКА</b>"),
            QStringLiteral("User Inn=7707083893"),
            QStringLiteral("User e-mail=kassa@romashka.example"),
            QStringLiteral("Agent flags=") + printText(fiscal::PropertyTag::AgentFlags, 0x50),
            QStringLiteral("Cashbox reg flags=ПРИЗНАК АВТОМАТИЧЕСКОГО РЕЖИМА, ПРИЗНАК ШИФРОВАНИЯ"),
            QStringLiteral("Tax systems=") + printText(fiscal::PropertyTag::TaxSystems, 0x21u),
            QStringLiteral("Box id=A-17"),
            QStringLiteral("Reg cashier name=Иванов"),
            QStringLiteral("Reg cashier inn=500100732259"),
            QStringLiteral("Payment address=г. Москва"),
            QStringLiteral("Payment place=Магазин"),
            QStringLiteral("Ofd name=ООО \"Такском\""),
            QStringLiteral("Ofd inn=7704211201"),
            QStringLiteral("Fns site=www.nalog.gov.ru"),
            QStringLiteral("Registered with fs=9999078900012345"),
    };
    const QStringList storage = {
            QStringLiteral("[Fs data]"),
            QStringLiteral("Fs number=9999078900012345"),
            QStringLiteral("Fs version=fn v 1.0"),
            QStringLiteral("Fs phase=Closed"),
            QStringLiteral("Has document data=Has document data"),
            QStringLiteral("Cycle=Opened"),
            QStringLiteral("Last document=# 4294967295 [01.03.2024 09:00:00]"),
            QStringLiteral("Warnings=Critical eeror, 3 days, Ofd timeout"),
            QStringLiteral("Available registrations=29"),
            QStringLiteral("Complete registrations=1"),
            QStringLiteral("Expiration date=01.03.2025"),
            QStringLiteral("Offline docs count=2"),
            QStringLiteral("First offline doc=41"),
            QStringLiteral("First offline doc date=29.02.2024 23:59:01"),
    };
    const QStringList shift = {
            QStringLiteral("[Cycle data]"),
            QStringLiteral("Cycle number=12"),
            QStringLiteral("Opened=01.03.2024 08:00:00"),
            QStringLiteral("Cycle Closed=Shift not closed yet"),
            QStringLiteral("Last check=7"),
            QStringLiteral("Cash=") + full.cash().toString(),
    };
    QTest::newRow("registered, closed storage, open shift")
            << full.toMap() << true << bareRows + registration + storage + shift;

    // Without the bus copy of the registration data, the registration number still shows.
    QStringList unknownRegistration
            = {QStringLiteral("[Cashbox reg data]"), QStringLiteral("Reg number=0000000001012345")};
    // mid(2) skips the header and the registration number, which comes from the state itself. The
    // other rows keep their names and lose their values, so "Box id=A-17" becomes "Box id=". The
    // two mask rows are the exception: they print whatever the template gives for 0.
    for (const QString &row : registration.mid(2)) {
        const QString name = row.section(QLatin1Char('='), 0, 0);
        if (name == QLatin1String("Agent flags"))
            unknownRegistration << name + QLatin1Char('=')
                                           + printText(fiscal::PropertyTag::AgentFlags, 0);
        else if (name == QLatin1String("Tax systems"))
            unknownRegistration << name + QLatin1Char('=')
                                           + printText(fiscal::PropertyTag::TaxSystems, 0u);
        else
            unknownRegistration << name + QLatin1Char('=');
    }
    QTest::newRow("registration data not on the bus")
            << full.toMap() << false << bareRows + unknownRegistration + storage + shift;

    core::ZunderFullState quiet = full;
    quiet.setRegNumber(QString());
    fiscal::FsStatus quietFs = fs;
    quietFs.setClosed(false);
    quietFs.setHasDocumentData(false);
    quietFs.setCycleIsOpen(false);
    // Bits the warnings do not look at.
    quietFs.setWarnings(0x70);
    // The first document number is set while the count stays 0, so the rows about the first
    // offline document must depend on the count and be left out.
    fiscal::FsOfdTransportState sent;
    sent.setFirstDocNumber(41);
    quietFs.setTransportState(sent);
    quiet.setFsStatus(quietFs);
    quiet.setCycleClosed(QDateTime(QDate(2024, 3, 1), QTime(20, 0)));
    const QStringList quietStorage = {
            QStringLiteral("[Fs data]"),
            QStringLiteral("Fs number=9999078900012345"),
            QStringLiteral("Fs version=fn v 1.0"),
            QStringLiteral("Fs phase=Fiscalized"),
            QStringLiteral("Cycle=Cycle Closed"),
            QStringLiteral("Last document=# 4294967295 [01.03.2024 09:00:00]"),
            QStringLiteral("Available registrations=29"),
            QStringLiteral("Complete registrations=1"),
            QStringLiteral("Expiration date=01.03.2025"),
            QStringLiteral("Offline docs count=0"),
    };
    QStringList closedShift = shift;
    // Index 3 counts the header: 0 is "[Cycle data]", 1 the number, 2 the opening time and 3 the
    // closing one.
    closedShift.replace(3, QStringLiteral("Cycle Closed=01.03.2024 20:00:00"));
    QTest::newRow("not registered, no warnings, nothing offline, shift closed")
            << quiet.toMap() << true << bareRows + quietStorage + closedShift;
}

// Times as the register's documents write them, and a shift not closed said so; before, the
// tab showed ISO times ("2024-03-01T09:30:15") and "Закрыта: Открыта".
void TestServiceTabs::stateRows()
{
    QFETCH(QVariantMap, state);
    QFETCH(bool, withRegData);
    QFETCH(QStringList, rows);

    if (withRegData) {
        fiscal::RegData regData;
        regData.setRegDate(QDate(2024, 2, 20));
        regData.setUserName(QStringLiteral("ООО <b>РОМАШКА</b>"));
        regData.setUserInn(QStringLiteral("7707083893"));
        regData.setUserEMail(QStringLiteral("kassa@romashka.example"));
        regData.setAgentFlags(0x50);
        // Two bits are set in 0x005, and two names are expected in the "Cashbox reg flags" row.
        regData.setCashboxRegistrationFlags(0x005);
        regData.setTaxes(0x21);
        regData.setBoxId(QStringLiteral("A-17"));
        regData.setCashier(QStringLiteral("Иванов"));
        regData.setCashierInn(QStringLiteral("500100732259"));
        regData.setPaymentAddress(QStringLiteral("г. Москва"));
        regData.setPaymentPlace(QStringLiteral("Магазин"));
        regData.setOfdName(QStringLiteral("ООО \"Такском\""));
        regData.setOfdInn(TaxcomInn);
        regData.setFnsSite(QStringLiteral("www.nalog.gov.ru"));
        regData.setFsNumber(QStringLiteral("9999078900012345"));
        storeRegData(regData);
    }
    m_bus.zunder.answer(GetFullState, QStringLiteral("zunderFullState"), state);
    showTab("tabServiceFrState");
    ventrixtest::press(*child<QWidget>("wgtServiceState"), "pbGetState");

    QCOMPARE(commandNames(), QStringList {GetFullState});
    // The fetched column hides the method of the same name, hence this->.
    QCOMPARE(this->rows(), rows);
    const QAbstractItemModel *model = stateTable()->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // No wait box: the request is short.
    QVERIFY(waitBoxes().isEmpty());
}

void TestServiceTabs::stateRequestedTwiceOneSetOfRows()
{
    core::ZunderFullState state;
    state.setSerial(QStringLiteral("1"));
    state.setCycle(3);
    m_bus.zunder.answer(GetFullState, QStringLiteral("zunderFullState"), state.toMap());
    showTab("tabServiceFrState");
    ventrixtest::press(*child<QWidget>("wgtServiceState"), "pbGetState");
    const QStringList first = rows();
    ventrixtest::press(*child<QWidget>("wgtServiceState"), "pbGetState");
    QCOMPARE(rows(), first);
    // Three top rows, present even though only the serial number is set, and six for the shift,
    // its header included. Setting the cycle number is enough to bring that section in. A second
    // request that appended its rows would give more than these nine.
    QCOMPARE(first.size(), 3 + 6);
}

void TestServiceTabs::stateRequestFailureClearsTheRows_data()
{
    failureRows(QStringLiteral("Cashbox state request timeout"));
}

// Before, the rows of the earlier request stayed beside the error.
void TestServiceTabs::stateRequestFailureClearsTheRows()
{
    QFETCH(QString, refusal);
    QFETCH(QString, cause);
    core::ZunderFullState state;
    state.setSerial(QStringLiteral("1"));
    m_bus.zunder.answer(GetFullState, QStringLiteral("zunderFullState"), state.toMap());
    showTab("tabServiceFrState");
    ventrixtest::press(*child<QWidget>("wgtServiceState"), "pbGetState");
    // Taken before the call is made to fail; the check below that it is not empty proves that
    // there were rows to clear.
    const QStringList shown = rows();

    fail(GetFullState, refusal);
    {
        const ZunderWaits failing(failureWaitMs(refusal));
        ventrixtest::press(*child<QWidget>("wgtServiceState"), "pbGetState");
    }
    QVERIFY(!shown.isEmpty());
    QCOMPARE(rows(), QStringList());
    checkOneErrorBox(QStringLiteral("Cashbox state request"),
                     QStringLiteral("Состояние не получено"), cause,
                     QStringLiteral("Запросить состояние"), !refusal.isEmpty());
    // A failed check inside checkOneErrorBox() has returned only from there. Without this exit,
    // last() could be called on an empty list of prompts.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ventrixtest::prompts().last().defaultButton, QMessageBox::NoButton);
}

void TestServiceTabs::stateViewWidgetIsABareTable()
{
    // Built without the main window, so a model on its table could come only from the widget
    // itself, and there must be none.
    FrStateViewWidget view;
    QCOMPARE(view.objectName(), QStringLiteral("FrStateViewWidget"));
    QCOMPARE(view.windowTitle(), QStringLiteral("Form"));
    auto *table = view.findChild<QTableView *>(QStringLiteral("tableView"));
    QVERIFY(table);
    QVERIFY(!table->model());
    QCOMPARE(view.layout()->spacing(), 0);
    QCOMPARE(view.layout()->contentsMargins(), QMargins());
}

// The moc output has to be included below because the class with Q_OBJECT is defined in this
// source file; without it its meta-object code would be missing at link time.
VENTRIX_TEST_MAIN(TestServiceTabs)
#include "tst_servicetabs.moc"
