// The services strip: its buttons and lamp per state of the services manager, the four
// actions with their messages, the poll, and the systemd backend.

#include "localservicestests.h"

#include "support/commandstandin.h"
#include "support/fakeservicesmanager.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "widgets/localservices/servicescontrolwidget.h"

#include "qtsolutions/qtservicecontroller.h"

#include <QToolButton>
#include <QtTest>

#include <memory>

using State = FakeServicesManager::State;
Q_DECLARE_METATYPE(State)

namespace {

const QString Service = QStringLiteral("svcwarden");

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// "green", "red" or "none".
QString lamp(const ServicesControlWidget &strip)
{
    const QImage shown = iconImage(strip.findChild<QToolButton *>(QStringLiteral("tbLed"))->icon());
    if (shown == iconImage(QIcon(QStringLiteral(":/icons/greenled.png"))))
        return QStringLiteral("green");
    if (shown == iconImage(QIcon(QStringLiteral(":/icons/redled.png"))))
        return QStringLiteral("red");
    return QStringLiteral("none");
}

// The names of the enabled buttons, in the strip's order.
QStringList enabledButtons(const ServicesControlWidget &strip)
{
    QStringList names;
    for (const char *name : {"tbInstall", "tbRun", "tbStop", "tbUninstall"}) {
        if (strip.findChild<QToolButton *>(QLatin1String(name))->isEnabled())
            names << QLatin1String(name);
    }
    return names;
}

void press(const ServicesControlWidget &strip, const QString &button)
{
    QTest::mouseClick(strip.findChild<QToolButton *>(button), Qt::LeftButton);
}

} // namespace

class TestServicesStrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void buttonsAndLampFollowTheState_data();
    void buttonsAndLampFollowTheState();
    void actions_data();
    void actions();
    void actionThatNoLongerAppliesDoesNothing_data();
    void actionThatNoLongerAppliesDoesNothing();
    void pollShowsAChangeMadeElsewhere();
    void installRunsTheProgramBesideTheConfigurator_data();
    void installRunsTheProgramBesideTheConfigurator();
    void systemdBackend();

private:
    std::unique_ptr<FakeServicesManager> m_manager;
};

void TestServicesStrip::initTestCase()
{
    QtServiceController::setStopPollIntervalForTests(5);
    m_manager = std::make_unique<FakeServicesManager>(Service);
}

void TestServicesStrip::init()
{
    m_manager->setState(State());
    ventrixtest::prompts().clear();
}

void TestServicesStrip::buttonsAndLampFollowTheState_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("lampColour");

    QTest::newRow("not installed") << State() << texts({"tbInstall"}) << "red";
    QTest::newRow("installed, stopped")
            << State::installedAndStopped() << texts({"tbRun", "tbUninstall"}) << "red";
    QTest::newRow("running") << State::installedAndRunning() << texts({"tbStop"}) << "green";
}

void TestServicesStrip::buttonsAndLampFollowTheState()
{
    QFETCH(State, state);
    QFETCH(QStringList, enabled);
    QFETCH(QString, lampColour);
    m_manager->setState(state);

    ServicesControlWidget strip;
    QCOMPARE(enabledButtons(strip), enabled);
    QCOMPARE(lamp(strip), lampColour);
    QCOMPARE(strip.isServiceRunning(), state.running);
    QCOMPARE(strip.findChild<QToolButton *>(QStringLiteral("tbLed"))->toolTip(),
             QStringLiteral("Driver status"));
    QVERIFY(m_manager->calls().isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

void TestServicesStrip::actions_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("enabledAfter");
    QTest::addColumn<QString>("lampAfter");

    const State stopped = State::installedAndStopped();
    const State running = State::installedAndRunning();
    QTest::newRow("start") << stopped << "tbRun"
                           << "start"
                           << "Service was started successfully!" << texts({"tbStop"}) << "green";
    QTest::newRow("start refused")
            << State::installedAndStopped().refusing(QStringLiteral("start")) << "tbRun"
            << "start"
            << "Service can't be started!" << texts({"tbRun", "tbUninstall"}) << "red";
    QTest::newRow("stop") << running << "tbStop"
                          << "stop"
                          << "Service was stopped successfully!" << texts({"tbRun", "tbUninstall"})
                          << "red";
    QTest::newRow("stop after three polls")
            << State::installedAndRunning().stopsAfter(3) << "tbStop"
            << "stop"
            << "Service was stopped successfully!" << texts({"tbRun", "tbUninstall"}) << "red";
    QTest::newRow("stop that never ends")
            << State::installedAndRunning().stopsAfter(-1) << "tbStop"
            << "stop"
            << "Service can't be stoped!" << texts({"tbStop"}) << "green";
    QTest::newRow("stop refused") << State::installedAndRunning().refusing(QStringLiteral("stop"))
                                  << "tbStop"
                                  << "stop"
                                  << "Service can't be stoped!" << texts({"tbStop"}) << "green";
    QTest::newRow("uninstall") << stopped << "tbUninstall"
                               << "uninstall"
                               << "Service was unregistered successfully!" << texts({"tbInstall"})
                               << "red";
    QTest::newRow("uninstall refused")
            << State::installedAndStopped().refusing(QStringLiteral("uninstall")) << "tbUninstall"
            << "uninstall"
            << "Service can't be unregistered!" << texts({"tbRun", "tbUninstall"}) << "red";
}

void TestServicesStrip::actions()
{
    QFETCH(State, state);
    QFETCH(QString, button);
    QFETCH(QString, call);
    QFETCH(QString, text);
    QFETCH(QStringList, enabledAfter);
    QFETCH(QString, lampAfter);
    m_manager->setState(state);
    ServicesControlWidget strip;
    QSignalSpy beforeStarting(&strip, &ServicesControlWidget::beforeStarting);
    QSignalSpy started(&strip, &ServicesControlWidget::started);

    press(strip, button);
    QCOMPARE(m_manager->calls(), QStringList(call));
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().text, text);
    const bool done = text.contains(QLatin1String("successfully"));
    QCOMPARE(prompts.last().title,
             done ? QStringLiteral("Service message") : QStringLiteral("Service Error"));
    QCOMPARE(prompts.last().icon, done ? QMessageBox::Information : QMessageBox::Critical);
    QCOMPARE(prompts.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The message is followed by a state check.
    QCOMPARE(enabledButtons(strip), enabledAfter);
    QCOMPARE(lamp(strip), lampAfter);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toBool(), lampAfter == QLatin1String("green"));
    QCOMPARE(beforeStarting.count(), button == QLatin1String("tbRun") ? 1 : 0);
}

void TestServicesStrip::actionThatNoLongerAppliesDoesNothing_data()
{
    QTest::addColumn<State>("shown");
    QTest::addColumn<State>("now");
    QTest::addColumn<QString>("button");

    QTest::newRow("run, started meanwhile")
            << State::installedAndStopped() << State::installedAndRunning() << "tbRun";
    QTest::newRow("run, uninstalled meanwhile")
            << State::installedAndStopped() << State() << "tbRun";
    QTest::newRow("stop, stopped meanwhile")
            << State::installedAndRunning() << State::installedAndStopped() << "tbStop";
    QTest::newRow("install, installed meanwhile")
            << State() << State::installedAndStopped() << "tbInstall";
    QTest::newRow("uninstall, uninstalled meanwhile")
            << State::installedAndStopped() << State() << "tbUninstall";
}

void TestServicesStrip::actionThatNoLongerAppliesDoesNothing()
{
    QFETCH(State, shown);
    QFETCH(State, now);
    QFETCH(QString, button);
    m_manager->setState(shown);
    ServicesControlWidget strip;
    const QStringList enabled = enabledButtons(strip);
    m_manager->setState(now);
    QSignalSpy started(&strip, &ServicesControlWidget::started);

    press(strip, button);
    QVERIFY(m_manager->calls().isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // Not even a state check: the next poll brings the buttons in line.
    QCOMPARE(started.count(), 0);
    QCOMPARE(enabledButtons(strip), enabled);
}

void TestServicesStrip::pollShowsAChangeMadeElsewhere()
{
    m_manager->setState(State::installedAndRunning());
    ServicesControlWidget strip;
    QCOMPARE(lamp(strip), QStringLiteral("green"));
    QSignalSpy started(&strip, &ServicesControlWidget::started);

    m_manager->setRunning(false);
    QTRY_COMPARE_WITH_TIMEOUT(lamp(strip), QStringLiteral("red"), 20000);
    QCOMPARE(enabledButtons(strip), (texts({"tbRun", "tbUninstall"})));
    QCOMPARE(started.last().first().toBool(), false);

    // And on: every check starts the next one.
    m_manager->setRunning(true);
    QTRY_COMPARE_WITH_TIMEOUT(lamp(strip), QStringLiteral("green"), 20000);
    QVERIFY(m_manager->calls().isEmpty());
}

void TestServicesStrip::installRunsTheProgramBesideTheConfigurator_data()
{
    QTest::addColumn<bool>("programThere");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");

    QTest::newRow("installed") << true << 0 << "Service was registered successfully!";
    QTest::newRow("program fails") << true << 1 << "Service can't be registered!";
    QTest::newRow("no program") << false << 0 << "Service can't be registered!";
}

void TestServicesStrip::installRunsTheProgramBesideTheConfigurator()
{
    QFETCH(bool, programThere);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    CommandStandIn installer(QStringLiteral("svcwarden.exe"));
    QVERIFY2(installer.isReady(), qPrintable(installer.errorString()));
    const QStringList arguments {QStringLiteral("-i"), QString(), QString()};
    installer.script(arguments, {{QString(), exitCode}});
    // The strip runs the program of the configurator's own folder.
    const QString beside
            = QCoreApplication::applicationDirPath() + QStringLiteral("/svcwarden.exe");
    QFile::remove(beside);
    if (programThere)
        QVERIFY(QFile::link(installer.programPath(), beside));
    ServicesControlWidget strip;

    press(strip, QStringLiteral("tbInstall"));
    QFile::remove(beside);
    QCOMPARE(installer.calls(),
             programThere ? QList<QStringList> {arguments} : QList<QStringList>());
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().text, text);
    QVERIFY(m_manager->calls().isEmpty());
}

void TestServicesStrip::systemdBackend()
{
    CommandStandIn systemctl(QStringLiteral("systemctl"));
    QVERIFY2(systemctl.isReady(), qPrintable(systemctl.errorString()));
    systemctl.putFirstOnPath();
    const QString unit = QStringLiteral("svcwarden.service");
    const QStringList isEnabled {QStringLiteral("is-enabled"), QStringLiteral("--quiet"), unit};
    const QStringList showState {QStringLiteral("show"), QStringLiteral("--property=ActiveState"),
                                 QStringLiteral("--value"), unit};
    const QStringList stop {QStringLiteral("stop"), QStringLiteral("--no-block"), unit};
    systemctl.script(showState, {{QStringLiteral("active\n")},
                                 {QStringLiteral("active\n")},
                                 {QStringLiteral("inactive\n")}});
    const QByteArray oldBackend = qgetenv("QTSOLUTIONS_SERVICE_BACKEND");
    qputenv("QTSOLUTIONS_SERVICE_BACKEND", "systemd");
    ServicesControlWidget strip;
    qputenv("QTSOLUTIONS_SERVICE_BACKEND", oldBackend);
    QCOMPARE(enabledButtons(strip), texts({"tbStop"}));
    QCOMPARE(lamp(strip), QStringLiteral("green"));

    press(strip, QStringLiteral("tbStop"));
    QCOMPARE(ventrixtest::prompts().last().text,
             QStringLiteral("Service was stopped successfully!"));
    QCOMPARE(enabledButtons(strip), (texts({"tbRun", "tbUninstall"})));
    QCOMPARE(lamp(strip), QStringLiteral("red"));
    QCOMPARE(systemctl.calls(), (QList<QStringList> {isEnabled, showState, isEnabled, showState,
                                                     stop, showState, isEnabled, showState}));
}

int runServicesStripTests(int &argc, char **argv)
{
    TestServicesStrip test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servicesstrip.moc"
