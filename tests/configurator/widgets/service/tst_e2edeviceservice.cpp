// The device service pages against the real kovar: the network and modem cells written in
// its programming mode are read back over the protocol by fresh pages, the cells kovar
// refuses are named, and the connection test shows kovar's device name.

#include "kovarroad.h"
#include "roadsale.h"

#include "pagetesthelpers.h"

#include "support/shorttimings.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "protocol/frcommandscontroller.h"
#include "settings/frportsettings.h"
#include "ui/waitmessagewidget.h"
#include "vornframe/frprotocol.h"
#include "widgets/service/serviceethernetsettingswidget.h"
#include "widgets/service/servicemodemsettingswidget.h"
#include "widgets/service/testconnectionbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using pagetest::child;
using pagetest::chooseItem;
using pagetest::press;
using pagetest::prompts;
using pagetest::typeInto;

namespace {

// Replaces the program's own pause before a state is read again, so that the tests lose less time
// between polls.
constexpr int QuickRereadMs = 100;
// kovar answers through the bus and its tables on disk: longer than a scripted register.
constexpr int LongWaitMs = 60000;

// The name kovar reports while "settings.zunder" names none.
const QString KovarDeviceName = QStringLiteral("КЕССА-01-ФА");

// The widget is looked up by object name, so renaming a field in a page's form breaks the tests at
// run time and not at compile time.
QString text(const QWidget &page, const char *name)
{
    return child<QLineEdit>(page, name)->text();
}

void type(const QWidget &page, const char *name, const QString &value)
{
    typeInto(child<QLineEdit>(page, name), value);
}

} // namespace

// One kovar and one main window serve the whole class, and what a test writes stays in kovar for
// the tests after it. Qt Test runs the slots in the order they are declared, so that order is part
// of the tests: the defaults are read before anything is written, the port refusal expects the
// 65535 stored by the static address test, and the modem refusal expects the access point stored
// by the test before it.
class TestE2eDeviceService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void networkPageReadsKovarsDefaults();
    void staticAddressWrittenAndReadBack();
    void portKovarRefusesIsNamed();
    void gsmValuesWrittenAndReadBack();
    void modemPageWritesAndReadsBack();
    void modemPageNamesTheRowKovarRefuses();
    void connectionTestShowsKovarsName();

private:
    // Looks for a visible wait box anywhere under the main window; reload() and save() use it to
    // tell whether a phase is still running.
    bool waitBoxShown() const;
    // Reads the page and waits until the read phase has ended.
    template<typename Page>
    void reload(Page &page);
    // Saves and waits for the save's end: its message or, for the modem page, the wait box
    // closing once the last write has been answered.
    template<typename Page>
    void save(Page &page, int messages);

    // Declared before the window, so it is destroyed after it.
    KovarRoad m_road;
    std::unique_ptr<MainWindow> m_window;
};

void TestE2eDeviceService::initTestCase()
{
    // Only the state reread is shortened; the two timings below are set to the values of a
    // default-constructed VentrixTimings.
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, VentrixTimings().modeRestartMs);
    // kovar answers each cell once its table is on disk: the pause between two answers
    // that ends a phase keeps the program's length.
    ventrixtest::setTiming(&VentrixTimings::phaseEndMs, VentrixTimings().phaseEndMs);
    // Each step must succeed before the next is tried: QVERIFY2 leaves the function at the first
    // failure, and Qt Test then runs none of the tests.
    QVERIFY2(m_road.startBus(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startServer(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.publishSettings(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));
    // Port and password are stored before the commands controller is started below, so they are in
    // place when it begins its work.
    FrPortSettings().setTcpPort(m_road.kovarPort());
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));

    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    FrCommandsController *controller = ventrixtest::root().commandsController();
    // The spy is connected before the start, otherwise a signal emitted early would be missed and
    // the wait would run its full minute.
    QSignalSpy cleared(controller, &FrCommandsController::clearBufferComplete);
    ventrixtest::root().startCommandsController();
    QVERIFY(cleared.wait(LongWaitMs));
}

void TestE2eDeviceService::cleanupTestCase()
{
    // Taken down in reverse: the controller stops while kovar still runs, and the root drops its
    // plain pointer to the window before the window is deleted.
    ventrixtest::root().stopCommandsController();
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

void TestE2eDeviceService::init()
{
    // The list of prompts is shared by all tests, so one left by an earlier test would upset the
    // counts.
    prompts().clear();
}

bool TestE2eDeviceService::waitBoxShown() const
{
    // A box may exist while hidden, so finding one is not enough; it has to be visible.
    for (const WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>()) {
        if (box->isVisible())
            return true;
    }
    return false;
}

template<typename Page>
void TestE2eDeviceService::reload(Page &page)
{
    page.reload();
    // The box must be up as soon as reload() returns. Without this check the wait below could pass
    // at once, before any reading had begun.
    QVERIFY(waitBoxShown());
    QTRY_VERIFY_WITH_TIMEOUT(!waitBoxShown(), LongWaitMs);
    // A read must raise no message. A test that has just saved with a message therefore clears the
    // prompts before it calls this.
    QCOMPARE(prompts().count(), 0);
}

template<typename Page>
void TestE2eDeviceService::save(Page &page, int messages)
{
    page.save();
    QVERIFY(waitBoxShown());
    // With 0 expected the comparison would hold at once and prove nothing, so the end of the save
    // is then told by the wait box alone.
    if (messages > 0)
        QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), messages, LongWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!waitBoxShown(), LongWaitMs);
}

void TestE2eDeviceService::networkPageReadsKovarsDefaults()
{
    ServiceEthernetSettingsWidget page;
    // The type and the MAC are first set to values kovar does not hold, so the expected ones can
    // only come from the read.
    chooseItem(child<QComboBox>(page, "cbEthernetIPType"), 1);
    type(page, "leMac", QStringLiteral("unread"));
    reload(page);
    QCOMPARE(child<QComboBox>(page, "cbInterface")->currentText(), QStringLiteral("eth0"));
    QCOMPARE(child<QComboBox>(page, "cbEthernetIPType")->currentText(),
             QStringLiteral("Динамический"));
    QCOMPARE(child<QSpinBox>(page, "sbPort")->value(), int(m_road.kovarPort()));
    QCOMPARE(text(page, "leIp"), QString());
    QCOMPARE(text(page, "leMac"), QStringLiteral("0:0:0:0:0:0"));
}

void TestE2eDeviceService::staticAddressWrittenAndReadBack()
{
    {
        // The page lives in its own scope and is gone before the second one is built, so the
        // values checked below cannot be left over from its widgets.
        ServiceEthernetSettingsWidget page;
        chooseItem(child<QComboBox>(page, "cbEthernetIPType"), 1);
        type(page, "leIp", QStringLiteral("192.168.10.20"));
        type(page, "leGateway", QStringLiteral("192.168.10.1"));
        type(page, "leMask", QStringLiteral("255.255.255.0"));
        // Five digits: three packed bytes, as kovar's port cell holds them.
        typeInto(child<QSpinBox>(page, "sbPort"), QString::number(65535));
        save(page, 1);
        QCOMPARE(prompts().last().text, QStringLiteral("Настройки сохранены"));
    }

    ServiceEthernetSettingsWidget readBack;
    prompts().clear();
    reload(readBack);
    QCOMPARE(child<QComboBox>(readBack, "cbEthernetIPType")->currentText(),
             QStringLiteral("Статический"));
    QCOMPARE(text(readBack, "leIp"), QStringLiteral("192.168.10.20"));
    QCOMPARE(text(readBack, "leGateway"), QStringLiteral("192.168.10.1"));
    QCOMPARE(text(readBack, "leMask"), QStringLiteral("255.255.255.0"));
    QCOMPARE(child<QSpinBox>(readBack, "sbPort")->value(), 65535);
}

void TestE2eDeviceService::portKovarRefusesIsNamed()
{
    ServiceEthernetSettingsWidget page;
    // Read first, so the page holds the stored static address, and changed afterwards, since a
    // later read would overwrite the edits.
    reload(page);
    chooseItem(child<QComboBox>(page, "cbEthernetIPType"), 0);
    // Port 0 is the value kovar refuses; the message then lists column 91 and no other.
    typeInto(child<QSpinBox>(page, "sbPort"), QString::number(0));
    save(page, 1);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text,
             QStringLiteral("При сохранении настроек произошла ошибка. Не удалось сохранить "
                            "следующие колонки: 91"));

    // The other cells were written; the port kept its value.
    ServiceEthernetSettingsWidget readBack;
    // The failed save left one message, and reload() demands none.
    prompts().clear();
    reload(readBack);
    QCOMPARE(child<QComboBox>(readBack, "cbEthernetIPType")->currentText(),
             QStringLiteral("Динамический"));
    // This is the port stored by the static address test, not the 0 typed above.
    QCOMPARE(child<QSpinBox>(readBack, "sbPort")->value(), 65535);
}

void TestE2eDeviceService::gsmValuesWrittenAndReadBack()
{
    {
        ServiceEthernetSettingsWidget page;
        // Item 1 is the one that reads back as "modem".
        chooseItem(child<QComboBox>(page, "cbInterface"), 1);
        type(page, "leAon", QStringLiteral("internet.beeline.ru"));
        type(page, "leUsername", QStringLiteral("beeline"));
        // A Cyrillic password also checks that text outside Latin survives the trip both ways.
        type(page, "lePwd", QStringLiteral("пароль"));
        // Puts the port kovar really listens on back in place of the 65535 left by the earlier
        // tests.
        typeInto(child<QSpinBox>(page, "sbPort"), QString::number(int(m_road.kovarPort())));
        save(page, 1);
        QCOMPARE(prompts().last().text, QStringLiteral("Настройки сохранены"));
    }

    ServiceEthernetSettingsWidget readBack;
    prompts().clear();
    reload(readBack);
    QCOMPARE(child<QComboBox>(readBack, "cbInterface")->currentText(), QStringLiteral("modem"));
    QCOMPARE(text(readBack, "leAon"), QStringLiteral("internet.beeline.ru"));
    QCOMPARE(text(readBack, "leUsername"), QStringLiteral("beeline"));
    QCOMPARE(text(readBack, "lePwd"), QStringLiteral("пароль"));
    QCOMPARE(child<QSpinBox>(readBack, "sbPort")->value(), int(m_road.kovarPort()));
}

void TestE2eDeviceService::modemPageWritesAndReadsBack()
{
    {
        Servicemodemsettingswidget page;
        type(page, "leAon", QStringLiteral("internet.mts.ru"));
        type(page, "leUsername", QStringLiteral("mts"));
        type(page, "lePwd", QString());
        // The modem page reports nothing when all goes well, so no message is awaited, and the
        // count is checked once the wait box has closed.
        save(page, 0);
        QCOMPARE(prompts().count(), 0);
    }

    Servicemodemsettingswidget readBack;
    reload(readBack);
    QCOMPARE(text(readBack, "leAon"), QStringLiteral("internet.mts.ru"));
    QCOMPARE(text(readBack, "leUsername"), QStringLiteral("mts"));
    // An empty field has to come back empty, not as padding or an older value.
    QCOMPARE(text(readBack, "lePwd"), QString());
    QVERIFY(child<QCheckBox>(readBack, "cbUseModemConnectionAsSystem")->isChecked());
}

void TestE2eDeviceService::modemPageNamesTheRowKovarRefuses()
{
    Servicemodemsettingswidget page;
    // Longer than the 64 bytes of kovar's access point cell.
    type(page, "leAon", QString(65, QLatin1Char('a')));
    // A valid value beside the refused one shows whether a refusal stops the rest of the save.
    type(page, "leUsername", QStringLiteral("user2"));
    save(page, 1);
    QCOMPARE(prompts().last().text,
             QStringLiteral("При сохранении настроек произошла ошибка. Не удалось сохранить "
                            "следующие ряды: 1"));

    Servicemodemsettingswidget readBack;
    prompts().clear();
    reload(readBack);
    // The refused row keeps the value of the previous test while the user name is the new one: a
    // save is not all or nothing.
    QCOMPARE(text(readBack, "leAon"), QStringLiteral("internet.mts.ru"));
    QCOMPARE(text(readBack, "leUsername"), QStringLiteral("user2"));
}

void TestE2eDeviceService::connectionTestShowsKovarsName()
{
    // No page is read or saved here; the press alone must end in exactly one message.
    TestConnectionButton button;
    press(button, "pushButton");
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, LongWaitMs);
    QCOMPARE(prompts().last().title, QStringLiteral("Результат"));
    QCOMPARE(prompts().last().text, QStringLiteral("Найдено устройство: ") + KovarDeviceName);
    // The button here has no parent widget, and the message is expected to be shown without one
    // too.
    QVERIFY(!prompts().last().hadParent);
}

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
VENTRIX_TEST_MAIN_WITH(TestE2eDeviceService, ventrixtest::Register::Real)
#include "tst_e2edeviceservice.moc"
