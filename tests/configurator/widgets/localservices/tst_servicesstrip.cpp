// The services strip: its buttons and lamp per state of the services manager (and of a
// svcwarden that runs outside it), the four actions with their messages, the poll, the
// systemd backend, and a manager that is slow to answer or cannot be asked.

#include "localservicestests.h"

#include "support/commandstandin.h"
#include "support/environmentoverride.h"
#include "support/fakeservicesmanager.h"
#include "support/lockholder.h"
#include "support/logcapture.h"
#include "support/promptrecorder.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "widgets/localservices/servicebuttonreasons.h"
#include "widgets/localservices/servicescontrolwidget.h"
#include "widgets/localservices/servicesmanagerrestart.h"

#include "qtsolutions/servicepresence.h"
#include "qtsolutions/servicetimings.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>
#include <unistd.h>

using State = FakeServicesManager::State;
Q_DECLARE_METATYPE(State)
using Answer = CommandStandIn::Answer;
Q_DECLARE_METATYPE(Answer)

namespace {

const QString Service = QStringLiteral("svcwarden");
// No poll during a test, unless it asks for one.
constexpr int NoPollMs = 600000;
// A run of the systemctl stand-in, a process of its own, and what its answer brings about.
constexpr int CheckMs = 20000;
// A poll runs it twice: is-enabled, then show.
constexpr int PollCheckMs = 2 * CheckMs;

const QString Unit = QStringLiteral("svcwarden.service");
const QStringList IsEnabled {QStringLiteral("is-enabled"), QStringLiteral("--quiet"), Unit};
const QStringList ShowState {QStringLiteral("show"), QStringLiteral("--property=ActiveState"),
                             QStringLiteral("--value"), Unit};
const QStringList Start {QStringLiteral("start"), Unit};
const QStringList Stop {QStringLiteral("stop"), QStringLiteral("--no-block"), Unit};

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

// A strip whose first state check has ended; null when none ended in time.
std::unique_ptr<ServicesControlWidget> checkedStrip()
{
    auto strip = std::make_unique<ServicesControlWidget>();
    QSignalSpy started(strip.get(), &ServicesControlWidget::started);
    if (!started.wait(CheckMs))
        strip.reset();
    return strip;
}

// The systemd backend, with the stand-in first on the path, while it exists.
class SystemdBackend
{
public:
    SystemdBackend()
    {
        m_environment.set("QTSOLUTIONS_SERVICE_BACKEND", "systemd");
        m_systemctl.putFirstOnPath();
    }

    CommandStandIn &systemctl() { return m_systemctl; }

private:
    EnvironmentOverride m_environment;
    CommandStandIn m_systemctl {QStringLiteral("systemctl")};
};

// A svcwarden that the services manager did not start, as on the road: it announces itself
// where the strip looks.
class WardenOutside
{
public:
    bool announce()
    {
        QString error;
        return QDir().mkpath(ServicesManagerRestart::presenceFolder()) && m_presence.hold(&error);
    }

private:
    ServicePresence m_presence {ServicesManagerRestart::presenceFolder()};
};

} // namespace

class TestServicesStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void buttonsAndLampFollowTheState_data();
    void buttonsAndLampFollowTheState();
    void greyedButtonsSayWhy_data();
    void greyedButtonsSayWhy();
    void actions_data();
    void actions();
    void actionThatNoLongerAppliesDoesNothing_data();
    void actionThatNoLongerAppliesDoesNothing();
    void pollShowsAChangeMadeElsewhere();
    void installRunsTheProgramBesideTheConfigurator_data();
    void installRunsTheProgramBesideTheConfigurator();
    void systemdBackend();
    void slowStateReadHoldsNothing();
    void slowActionHoldsNothing();
    void failedReadIsLoggedOncePerChange_data();
    void failedReadIsLoggedOncePerChange();

private:
    std::unique_ptr<FakeServicesManager> m_manager;
};

void TestServicesStrip::initTestCase()
{
    m_manager = std::make_unique<FakeServicesManager>(Service);
}

void TestServicesStrip::init()
{
    ServiceTimings serviceTimings;
    serviceTimings.stopPollIntervalMs = 5;
    ServiceTimings::setCurrent(serviceTimings);
    m_manager->setState(State());
    // The strip offers the install as it does to root, whoever runs the test.
    ServiceButtonReasons::setAdministratorForTest(true);
    ventrixtest::prompts().clear();
    ventrixtest::setTiming(&VentrixTimings::servicesPollMs, NoPollMs);
}

void TestServicesStrip::cleanupTestCase()
{
    ServiceButtonReasons::setAdministratorForTest(std::nullopt);
}

void TestServicesStrip::buttonsAndLampFollowTheState_data()
{
    QTest::addColumn<State>("state");
    // Who locks the queue's folder: "warden" for a svcwarden outside the manager, an
    // account's name for another account's lock.
    QTest::addColumn<QString>("lockedBy");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("lampColour");

    const QString warden = QStringLiteral("warden");
    QTest::newRow("not installed") << State() << QString() << texts({"tbInstall"}) << "red";
    QTest::newRow("installed, stopped") << State::installedAndStopped() << QString()
                                        << texts({"tbRun", "tbUninstall"}) << "red";
    QTest::newRow("running") << State::installedAndRunning() << QString() << texts({"tbStop"})
                             << "green";
    // It runs, but the services manager can neither start nor stop it.
    QTest::newRow("not installed, runs outside the manager")
            << State() << warden << texts({"tbInstall"}) << "green";
    QTest::newRow("installed, stopped, runs outside the manager")
            << State::installedAndStopped() << warden << texts({"tbUninstall"}) << "green";
    QTest::newRow("running under the manager, announced")
            << State::installedAndRunning() << warden << texts({"tbStop"}) << "green";
    // Any account that may read the folder may lock it: that is no svcwarden.
    QTest::newRow("not installed, another account's lock")
            << State() << "nobody" << texts({"tbInstall"}) << "red";
    QTest::newRow("installed, stopped, another account's lock")
            << State::installedAndStopped() << "nobody" << texts({"tbRun", "tbUninstall"}) << "red";
}

void TestServicesStrip::buttonsAndLampFollowTheState()
{
    QFETCH(State, state);
    QFETCH(QString, lockedBy);
    QFETCH(QStringList, enabled);
    QFETCH(QString, lampColour);
    m_manager->setState(state);
    WardenOutside warden;
    std::unique_ptr<LockHolder> lock;
    if (lockedBy == QLatin1String("warden")) {
        QVERIFY(warden.announce());
    } else if (!lockedBy.isEmpty()) {
        if (::geteuid() != 0)
            QSKIP("Locking as another account takes root");
        QVERIFY(QDir().mkpath(ServicesManagerRestart::presenceFolder()));
        lock = std::make_unique<LockHolder>(ServicesManagerRestart::presenceFolder(),
                                            LockHolder::Kind::Record, lockedBy);
        QVERIFY(lock->holds());
    }

    const auto checked = checkedStrip();
    QVERIFY(checked);
    const ServicesControlWidget &strip = *checked;
    QCOMPARE(enabledButtons(strip), enabled);
    QCOMPARE(lamp(strip), lampColour);
    QCOMPARE(strip.isServiceRunning(), lampColour == QLatin1String("green"));
    QCOMPARE(strip.findChild<QToolButton *>(QStringLiteral("tbLed"))->toolTip(),
             QStringLiteral("Driver status"));
    QVERIFY(m_manager->calls().isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

void TestServicesStrip::greyedButtonsSayWhy_data()
{
    QTest::addColumn<State>("state");
    // A svcwarden outside the manager announces itself.
    QTest::addColumn<bool>("outside");
    QTest::addColumn<bool>("administrator");
    // The systemd backend, whose state read fails.
    QTest::addColumn<bool>("unreadable");
    // What says why each of tbInstall, tbRun, tbStop and tbUninstall is greyed; empty when
    // it is not.
    QTest::addColumn<QStringList>("reasons");
    // What says it on the line below the buttons; empty when the line is hidden.
    QTest::addColumn<QString>("line");

    const QString notInstalled = QStringLiteral("svcwarden не установлена");
    const QString installed = QStringLiteral("уже установлена");
    // The command that installs it, whole.
    const QString notAdministrator = QStringLiteral("только администратор (root)");
    const QString command = QStringLiteral("sudo %1/svcwarden -i '' ''")
                                    .arg(QCoreApplication::applicationDirPath());
    const QString outside = QStringLiteral("не через systemd");
    const QString running = QStringLiteral("уже работает");
    const QString stopped = QStringLiteral("svcwarden не работает");
    const QString stopFirst = QStringLiteral("сначала остановите");

    QTest::newRow("not installed")
            << State() << false << true << false
            << QStringList {QString(), notInstalled, notInstalled, notInstalled} << notInstalled;
    QTest::newRow("not installed, not root")
            << State() << false << false << false
            << QStringList {command, notInstalled, notInstalled, notInstalled} << notAdministrator;
    QTest::newRow("installed, stopped")
            << State::installedAndStopped() << false << true << false
            << QStringList {installed, QString(), stopped, QString()} << QString();
    QTest::newRow("running") << State::installedAndRunning() << false << true << false
                             << QStringList {installed, running, QString(), stopFirst} << QString();
    QTest::newRow("not installed, runs outside the manager")
            << State() << true << true << false
            << QStringList {QString(), outside, outside, notInstalled} << outside;
    QTest::newRow("installed, stopped, runs outside the manager")
            << State::installedAndStopped() << true << true << false
            << QStringList {installed, outside, outside, QString()} << outside;
    QTest::newRow("state cannot be read") << State() << false << true << true << QStringList()
                                          << QStringLiteral("не удаётся узнать");
    // As on a computer without systemd, where svcwarden is started by hand.
    QTest::newRow("state cannot be read, runs outside the manager")
            << State() << true << true << true << QStringList() << outside;
}

// What a person sees of a greyed button: the line below the buttons, without hovering, and
// the button's tool tip, which names the button and says why.
void TestServicesStrip::greyedButtonsSayWhy()
{
    QFETCH(State, state);
    QFETCH(bool, outside);
    QFETCH(bool, administrator);
    QFETCH(bool, unreadable);
    QFETCH(QStringList, reasons);
    QFETCH(QString, line);
    m_manager->setState(state);
    ServiceButtonReasons::setAdministratorForTest(administrator);
    WardenOutside warden;
    if (outside)
        QVERIFY(warden.announce());
    std::optional<SystemdBackend> backend;
    if (unreadable) {
        backend.emplace();
        QVERIFY2(backend->systemctl().isReady(), qPrintable(backend->systemctl().errorString()));
        backend->systemctl().script(ShowState, {Answer {QString(), 1}});
    }

    const auto checked = checkedStrip();
    QVERIFY(checked);
    const ServicesControlWidget &strip = *checked;
    const QStringList buttons = texts({"tbInstall", "tbRun", "tbStop", "tbUninstall"});
    const QStringList names
            = texts({"Install service", "Run service", "Stop service", "Uninstall service"});
    // A read that fails says nothing of the buttons: the line speaks for them.
    if (!reasons.isEmpty()) {
        for (int i = 0; i < buttons.size(); ++i) {
            const auto *button = strip.findChild<QToolButton *>(buttons.at(i));
            QCOMPARE(button->isEnabled(), reasons.at(i).isEmpty());
            const QString tip = button->toolTip();
            if (reasons.at(i).isEmpty()) {
                QCOMPARE(tip, names.at(i));
            } else {
                QVERIFY2(tip.startsWith(names.at(i) + QLatin1Char('\n'))
                                 && tip.contains(reasons.at(i)),
                         qPrintable(tip));
            }
        }
    }
    const auto *label = strip.findChild<QLabel *>(QStringLiteral("lbState"));
    QVERIFY(label);
    QCOMPARE(label->isVisibleTo(&strip), !line.isEmpty());
    QVERIFY2(line.isEmpty() ? label->text().isEmpty() : label->text().contains(line),
             qPrintable(label->text()));
    QVERIFY(label->wordWrap());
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
    const auto checked = checkedStrip();
    QVERIFY(checked);
    const ServicesControlWidget &strip = *checked;
    QSignalSpy beforeStarting(&strip, &ServicesControlWidget::beforeStarting);
    QSignalSpy started(&strip, &ServicesControlWidget::started);

    press(strip, button);
    // Nothing is offered until the action has ended.
    QCOMPARE(enabledButtons(strip), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, CheckMs);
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
    QCOMPARE(started.first().first().toBool(), lampAfter == QLatin1String("green"));
    QCOMPARE(beforeStarting.count(), button == QLatin1String("tbRun") ? 1 : 0);
}

void TestServicesStrip::actionThatNoLongerAppliesDoesNothing_data()
{
    QTest::addColumn<State>("shown");
    QTest::addColumn<State>("now");
    QTest::addColumn<bool>("outsideNow");
    QTest::addColumn<QString>("button");

    QTest::newRow("run, started meanwhile")
            << State::installedAndStopped() << State::installedAndRunning() << false << "tbRun";
    // A second svcwarden on the same queue would fight the first.
    QTest::newRow("run, started outside the manager meanwhile")
            << State::installedAndStopped() << State::installedAndStopped() << true << "tbRun";
    QTest::newRow("run, uninstalled meanwhile")
            << State::installedAndStopped() << State() << false << "tbRun";
    QTest::newRow("stop, stopped meanwhile")
            << State::installedAndRunning() << State::installedAndStopped() << false << "tbStop";
    QTest::newRow("install, installed meanwhile")
            << State() << State::installedAndStopped() << false << "tbInstall";
    QTest::newRow("uninstall, uninstalled meanwhile")
            << State::installedAndStopped() << State() << false << "tbUninstall";
}

void TestServicesStrip::actionThatNoLongerAppliesDoesNothing()
{
    QFETCH(State, shown);
    QFETCH(State, now);
    QFETCH(bool, outsideNow);
    QFETCH(QString, button);
    m_manager->setState(shown);
    const auto checked = checkedStrip();
    QVERIFY(checked);
    const ServicesControlWidget &strip = *checked;
    const QStringList enabled = enabledButtons(strip);
    m_manager->setState(now);
    WardenOutside warden;
    if (outsideNow)
        QVERIFY(warden.announce());
    QSignalSpy started(&strip, &ServicesControlWidget::started);

    press(strip, button);
    QCOMPARE(enabledButtons(strip), QStringList());
    // The buttons come back once the action has found that it does not apply.
    QTRY_COMPARE_WITH_TIMEOUT(enabledButtons(strip), enabled, CheckMs);
    QVERIFY(m_manager->calls().isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // Not even a state check: the next poll brings the buttons in line.
    QCOMPARE(started.count(), 0);
}

void TestServicesStrip::pollShowsAChangeMadeElsewhere()
{
    ventrixtest::setTiming(&VentrixTimings::servicesPollMs,
                           ventrixtest::shortTimings().servicesPollMs);
    m_manager->setState(State::installedAndRunning());
    const auto checked = checkedStrip();
    QVERIFY(checked);
    const ServicesControlWidget &strip = *checked;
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
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("timeoutMs");
    // What the user reads, each part, %1 the program's path: whether it was installed and,
    // when not, why and where more is said.
    QTest::addColumn<QStringList>("said");

    const int usual = ServiceTimings().installTimeoutMs;
    const QString failed = QStringLiteral("Service can't be registered!\n");
    const QString seeTheLog = QStringLiteral("журнал конфигуратора");
    QTest::newRow("installed") << true << Answer() << usual
                               << QStringList {
                                          QStringLiteral("Service was registered successfully!")};
    // svcwarden says why with its exit code; the user reads it in the configurator's words,
    // never in the program's own, which go to the log.
    const auto refused = [](int code) {
        return Answer {QString(), code, 0, QString(),
                       QStringLiteral("svcwarden cannot be installed: reason %1\n").arg(code)};
    };
    QTest::newRow("arguments not taken")
            << true << refused(2) << usual
            << QStringList {failed, QStringLiteral("%1 не приняла аргументы установки")};
    QTest::newRow("account given") << true << refused(3) << usual
                                   << QStringList {failed, QStringLiteral("указывать не нужно")};
    QTest::newRow("no systemd") << true << refused(4) << usual
                                << QStringList {failed,
                                                QStringLiteral("systemd на этом компьютере")};
    QTest::newRow("not root") << true << refused(5) << usual
                              << QStringList {failed, QStringLiteral("sudo %1 -i '' ''")};
    QTest::newRow("unit not written")
            << true << refused(6) << usual
            << QStringList {failed, QStringLiteral("в папку systemd"), seeTheLog};
    QTest::newRow("systemd does not take it")
            << true << refused(7) << usual
            << QStringList {failed, QStringLiteral("systemd не принял"), seeTheLog};
    QTest::newRow("code of its own")
            << true << refused(1) << usual
            << QStringList {failed, QStringLiteral("%1 завершилась с кодом 1"), seeTheLog};
    QTest::newRow("no program") << false << Answer() << usual
                                << QStringList {failed, QStringLiteral("%1 не найдена")};
    // Waited for only as long as the test means to sit it out.
    QTest::newRow("never ends") << true << Answer {QString(), 0, 60000} << 1000
                                << QStringList {failed,
                                                QStringLiteral("%1 не закончила установку за 1 с")};
}

void TestServicesStrip::installRunsTheProgramBesideTheConfigurator()
{
    QFETCH(bool, programThere);
    QFETCH(Answer, answer);
    QFETCH(int, timeoutMs);
    QFETCH(QStringList, said);
    CommandStandIn installer(QStringLiteral("svcwarden"));
    QVERIFY2(installer.isReady(), qPrintable(installer.errorString()));
    const QStringList arguments {QStringLiteral("-i"), QString(), QString()};
    installer.script(arguments, {answer});
    // The strip runs the program of the configurator's own folder.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/svcwarden");
    QFile::remove(beside);
    if (programThere)
        QVERIFY(QFile::link(installer.programPath(), beside));
    ServiceTimings timings = ServiceTimings::current();
    timings.installTimeoutMs = timeoutMs;
    ServiceTimings::setCurrent(timings);
    const auto strip = checkedStrip();
    QVERIFY(strip);

    press(*strip, QStringLiteral("tbInstall"));
    QTRY_COMPARE_WITH_TIMEOUT(ventrixtest::prompts().count(), 1, CheckMs);
    QFile::remove(beside);
    if (answer.delayMs == 0) {
        QCOMPARE(installer.calls(),
                 programThere ? QList<QStringList> {arguments} : QList<QStringList>());
    }
    const QString text = ventrixtest::prompts().last().text;
    for (QString part : said)
        QVERIFY2(text.contains(part.replace(QLatin1String("%1"), beside)), qPrintable(text));
    QVERIFY(m_manager->calls().isEmpty());
}

void TestServicesStrip::systemdBackend()
{
    SystemdBackend backend;
    CommandStandIn &systemctl = backend.systemctl();
    QVERIFY2(systemctl.isReady(), qPrintable(systemctl.errorString()));
    systemctl.script(ShowState, {{QStringLiteral("active\n")},
                                 {QStringLiteral("active\n")},
                                 {QStringLiteral("inactive\n")}});
    const auto checked = checkedStrip();
    QVERIFY(checked);
    const ServicesControlWidget &strip = *checked;
    QCOMPARE(enabledButtons(strip), texts({"tbStop"}));
    QCOMPARE(lamp(strip), QStringLiteral("green"));

    QSignalSpy started(&strip, &ServicesControlWidget::started);
    press(strip, QStringLiteral("tbStop"));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, CheckMs);
    QCOMPARE(ventrixtest::prompts().last().text,
             QStringLiteral("Service was stopped successfully!"));
    QCOMPARE(enabledButtons(strip), (texts({"tbRun", "tbUninstall"})));
    QCOMPARE(lamp(strip), QStringLiteral("red"));
    QCOMPARE(systemctl.calls(), (QList<QStringList> {IsEnabled, ShowState, IsEnabled, ShowState,
                                                     Stop, ShowState, IsEnabled, ShowState}));
}

// systemctl may take seconds to answer: the window's event loop goes on meanwhile, nothing
// is offered that the answer might not allow, and the strip shows the answer when it comes.
void TestServicesStrip::slowStateReadHoldsNothing()
{
    ventrixtest::setTiming(&VentrixTimings::servicesPollMs, 5);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString answered = dir.filePath(QStringLiteral("answered"));
    SystemdBackend backend;
    CommandStandIn &systemctl = backend.systemctl();
    QVERIFY2(systemctl.isReady(), qPrintable(systemctl.errorString()));
    systemctl.script(ShowState, {{QStringLiteral("inactive\n"), 0, 0, answered},
                                 {QStringLiteral("inactive\n")}});

    ServicesControlWidget strip;
    QSignalSpy started(&strip, &ServicesControlWidget::started);
    QTRY_COMPARE_WITH_TIMEOUT(systemctl.calls(), (QList<QStringList> {IsEnabled, ShowState}),
                              CheckMs);
    // The window's events go on, and no second read starts beside the one under way, short
    // as the poll is.
    for (int round = 0; round < 3; ++round) {
        bool ran = false;
        QTimer::singleShot(20, &strip, [&ran] { ran = true; });
        QTRY_VERIFY(ran);
    }
    QCOMPARE(systemctl.calls(), (QList<QStringList> {IsEnabled, ShowState}));
    QCOMPARE(started.count(), 0);
    QCOMPARE(lamp(strip), QStringLiteral("none"));
    QCOMPARE(enabledButtons(strip), QStringList());

    QVERIFY(QFile(answered).open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(started.count() > 0, CheckMs);
    QCOMPARE(started.first().first().toBool(), false);
    QCOMPARE(lamp(strip), QStringLiteral("red"));
    QCOMPARE(enabledButtons(strip), (texts({"tbRun", "tbUninstall"})));
    // And the polls go on, one read after the other.
    QTRY_VERIFY_WITH_TIMEOUT(started.count() > 3, 4 * PollCheckMs);
}

// An action that takes long: the buttons stay disabled and the window goes on until it
// ends; then its message and a state check.
void TestServicesStrip::slowActionHoldsNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString answered = dir.filePath(QStringLiteral("answered"));
    SystemdBackend backend;
    CommandStandIn &systemctl = backend.systemctl();
    QVERIFY2(systemctl.isReady(), qPrintable(systemctl.errorString()));
    // The first check, the start's own look, and the check after it.
    systemctl.script(ShowState, {{QStringLiteral("inactive\n")},
                                 {QStringLiteral("inactive\n")},
                                 {QStringLiteral("active\n")}});
    systemctl.script(Start, {{QString(), 0, 0, answered}});
    const auto checked = checkedStrip();
    QVERIFY(checked);
    const ServicesControlWidget &strip = *checked;
    QCOMPARE(enabledButtons(strip), (texts({"tbRun", "tbUninstall"})));

    press(strip, QStringLiteral("tbRun"));
    QTRY_VERIFY_WITH_TIMEOUT(systemctl.calls().contains(Start), CheckMs);
    bool ran = false;
    QTimer::singleShot(20, &strip, [&ran] { ran = true; });
    QTRY_VERIFY(ran);
    QCOMPARE(enabledButtons(strip), QStringList());
    QCOMPARE(lamp(strip), QStringLiteral("red"));
    QCOMPARE(ventrixtest::prompts().count(), 0);

    QVERIFY(QFile(answered).open(QIODevice::WriteOnly));
    QTRY_COMPARE_WITH_TIMEOUT(ventrixtest::prompts().count(), 1, CheckMs);
    QCOMPARE(ventrixtest::prompts().last().text,
             QStringLiteral("Service was started successfully!"));
    QTRY_COMPARE_WITH_TIMEOUT(lamp(strip), QStringLiteral("green"), CheckMs);
    QCOMPARE(enabledButtons(strip), texts({"tbStop"}));
    QCOMPARE(systemctl.calls(), (QList<QStringList> {IsEnabled, ShowState, IsEnabled, ShowState,
                                                     Start, IsEnabled, ShowState}));
}

void TestServicesStrip::failedReadIsLoggedOncePerChange_data()
{
    QTest::addColumn<QList<Answer>>("states");
    QTest::addColumn<int>("failureLines");
    QTest::addColumn<int>("recoveryLines");

    const Answer active {QStringLiteral("active\n")};
    const Answer failed {QString(), 1};
    const Answer otherwiseFailed {QString(), 4};
    QTest::newRow("fails every time") << QList<Answer> {failed} << 1 << 0;
    QTest::newRow("fails, answers, fails otherwise")
            << QList<Answer> {failed, failed, failed, active, active, otherwiseFailed} << 2 << 1;
    QTest::newRow("fails, answers, fails the same way again")
            << QList<Answer> {failed, active, active, failed} << 2 << 1;
    QTest::newRow("answers every time") << QList<Answer> {active} << 0 << 0;
}

// Polled every two seconds, a manager that cannot be asked would fill the log: what is
// logged is each change of the outcome.
void TestServicesStrip::failedReadIsLoggedOncePerChange()
{
    QFETCH(QList<Answer>, states);
    QFETCH(int, failureLines);
    QFETCH(int, recoveryLines);
    ventrixtest::setTiming(&VentrixTimings::servicesPollMs, 5);
    SystemdBackend backend;
    CommandStandIn &systemctl = backend.systemctl();
    QVERIFY2(systemctl.isReady(), qPrintable(systemctl.errorString()));
    systemctl.script(ShowState, states);
    LogCapture log;
    {
        ServicesControlWidget strip;
        // The last answer repeats from here on.
        QTRY_VERIFY_WITH_TIMEOUT(systemctl.calls().count(ShowState) > states.size() + 3,
                                 (states.size() + 4) * PollCheckMs);
    }
    const QString failure
            = QStringLiteral("The state of the service svcwarden cannot be read: systemctl show");
    QCOMPARE(log.count(failure), failureLines);
    QCOMPARE(log.count(QStringLiteral("The state of the service svcwarden is read again")),
             recoveryLines);
}

int runServicesStripTests(int &argc, char **argv)
{
    TestServicesStrip test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servicesstrip.moc"
