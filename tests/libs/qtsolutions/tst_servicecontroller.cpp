#include "qtsolutions/qtservicecontroller.h"
#include "qtsolutions/servicepresence.h"
#include "qtsolutions/servicetimings.h"

#include "support/commandstandin.h"
#include "support/environmentoverride.h"
#include "support/lockholder.h"
#include "support/logcapture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using Answer = CommandStandIn::Answer;
// The declarations let addColumn and QFETCH carry these types through the data tables.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(LockHolder::Kind)
Q_DECLARE_METATYPE(BoundedProcess::End)

namespace {

const QString SERVICE = QStringLiteral("svcwarden");
const QString UNIT = QStringLiteral("svcwarden.service");

// The argument lists double as keys for scripting an answer and as the calls expected in the
// record, so a changed option or order in the controller must be changed here as well.
const QStringList IS_ENABLED {QStringLiteral("is-enabled"), QStringLiteral("--quiet"), UNIT};
const QStringList SHOW_STATE {QStringLiteral("show"), QStringLiteral("--property=ActiveState"),
                              QStringLiteral("--value"), UNIT};
const QStringList START {QStringLiteral("start"), UNIT};
// With --no-block systemctl returns once the stop is queued, which is why stop() has to poll the
// state afterwards.
const QStringList STOP {QStringLiteral("stop"), QStringLiteral("--no-block"), UNIT};
const QStringList DISABLE {QStringLiteral("disable"), UNIT};

// Zero times gives an empty list, which the row with the refused stop relies on.
QList<QStringList> repeated(const QStringList &call, int times)
{
    QList<QStringList> calls;
    for (int i = 0; i < times; ++i)
        calls << call;
    return calls;
}

// Stops are looked at often, so that a service that never stops fails the call soon.
void setServiceTimings(int installTimeoutMs)
{
    // Begins from the default values, so nothing set by an earlier test carries over. At 5 ms
    // between polls, ten polls make up the 50 ms named in the expected log lines.
    ServiceTimings timings;
    timings.stopPollIntervalMs = 5;
    timings.installTimeoutMs = installTimeoutMs;
    ServiceTimings::setCurrent(timings);
}

// Gives the path to the named account and leaves its group alone, which is what a group of -1
// means to chown. An unknown account gives false before chown is tried.
bool changeOwner(const QString &path, const QString &account)
{
    const struct passwd *entry = ::getpwnam(account.toLocal8Bit().constData());
    return entry && ::chown(QFile::encodeName(path).constData(), entry->pw_uid, gid_t(-1)) == 0;
}

} // namespace

class TestServiceController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void systemdActions_data();
    void systemdActions();
    void systemdIsTheDefault();
    void stateIsAskedEveryTime();
    void stopWaitsUntilStopped_data();
    void stopWaitsUntilStopped();
    void unknownBackendTouchesNothing();
    void statusTellsWhyWithoutLogging_data();
    void statusTellsWhyWithoutLogging();
    void cancelCutsACallShort_data();
    void cancelCutsACallShort();

    void fakeLifecycle();
    void fakeStopThatNeverEnds();
    void fakeRefusals_data();
    void fakeRefusals();
    void fakeWithoutStateFile();

    void install_data();
    void install();

    void programRunningOutsideTheManager_data();
    void programRunningOutsideTheManager();
    void presenceGoesWithItsHolder();
    void presenceIsRootsOrTheFolderOwners_data();
    void presenceIsRootsOrTheFolderOwners();

private:
    void useFake(const QVariantMap &values);
    QVariant fakeValue(const QString &key) const;

    std::unique_ptr<CommandStandIn> m_systemctl;
    std::unique_ptr<CommandStandIn> m_installer;
    // One directory serves the whole run. init() removes the state file in it, but the folders
    // that tests make there stay from one row to the next.
    QTemporaryDir m_dir;
    // What a test sets of the environment, put back after it.
    std::unique_ptr<EnvironmentOverride> m_environment;
};

void TestServiceController::initTestCase()
{
    m_systemctl = std::make_unique<CommandStandIn>(QStringLiteral("systemctl"));
    QVERIFY2(m_systemctl->isReady(), qPrintable(m_systemctl->errorString()));
    // The real systemctl must never be reached, whatever a test selects.
    m_systemctl->putFirstOnPath();
    m_installer = std::make_unique<CommandStandIn>(QStringLiteral("svcwarden.exe"));
    QVERIFY2(m_installer->isReady(), qPrintable(m_installer->errorString()));
    // Keeps the usual install timeout and shortens only the pause between polls.
    setServiceTimings(ServiceTimings().installTimeoutMs);
}

void TestServiceController::init()
{
    m_systemctl->reset();
    m_installer->reset();
    m_environment = std::make_unique<EnvironmentOverride>();
    m_environment->set("QTSOLUTIONS_SERVICE_BACKEND", "systemd");
    // The path is set even for the systemd backend, so that a test which turns to the fake needs
    // to change only the backend's name and write the file.
    m_environment->set("QTSOLUTIONS_SERVICE_STATE",
                       QFile::encodeName(m_dir.filePath(QStringLiteral("state"))));
    QFile::remove(m_dir.filePath(QStringLiteral("state")));
}

void TestServiceController::cleanup()
{
    // A row of the install test shortens the timeout. It is put back here because cleanup() also
    // runs after a test that failed halfway.
    setServiceTimings(ServiceTimings().installTimeoutMs);
    m_environment.reset();
}

void TestServiceController::systemdActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("call");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("expected");

    QTest::newRow("enabled") << "isInstalled" << IS_ENABLED << QString() << 0 << true;
    QTest::newRow("not enabled") << "isInstalled" << IS_ENABLED << QString() << 1 << false;
    QTest::newRow("active") << "isRunning" << SHOW_STATE << "active\n" << 0 << true;
    QTest::newRow("activating") << "isRunning" << SHOW_STATE << "activating\n" << 0 << true;
    // A unit on its way down still counts as running, and so stop() goes on polling until it is
    // really inactive.
    QTest::newRow("deactivating") << "isRunning" << SHOW_STATE << "deactivating\n" << 0 << true;
    QTest::newRow("inactive") << "isRunning" << SHOW_STATE << "inactive\n" << 0 << false;
    QTest::newRow("failed") << "isRunning" << SHOW_STATE << "failed\n" << 0 << false;
    // The exit code outweighs the output: the word active with code 1 is not taken as running.
    QTest::newRow("state unknown") << "isRunning" << SHOW_STATE << "active\n" << 1 << false;
    QTest::newRow("no state") << "isRunning" << SHOW_STATE << QString() << 0 << false;
    QTest::newRow("started") << "start" << START << QString() << 0 << true;
    QTest::newRow("start failed") << "start" << START << QString() << 1 << false;
    QTest::newRow("uninstalled") << "uninstall" << DISABLE << QString() << 0 << true;
    QTest::newRow("uninstall failed") << "uninstall" << DISABLE << QString() << 1 << false;
}

void TestServiceController::systemdActions()
{
    QFETCH(QString, action);
    QFETCH(QStringList, call);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(bool, expected);
    m_systemctl->script(call, {{output, exitCode}});

    QtServiceController controller(SERVICE);
    // Starts as the opposite of what the row expects, so a row whose action matches none of the
    // branches fails instead of passing unnoticed.
    bool result = !expected;
    if (action == QLatin1String("isInstalled"))
        result = controller.isInstalled();
    else if (action == QLatin1String("isRunning"))
        result = controller.isRunning();
    else if (action == QLatin1String("start"))
        result = controller.start();
    else if (action == QLatin1String("uninstall"))
        result = controller.uninstall();
    QCOMPARE(result, expected);
    // Comparing the whole record also catches a second call or one with other arguments.
    QCOMPARE(m_systemctl->calls(), QList<QStringList> {call});
}

void TestServiceController::systemdIsTheDefault()
{
    // Takes away the backend name that init() has set, so the controller has to fall back on its
    // default.
    m_environment->set("QTSOLUTIONS_SERVICE_BACKEND", QByteArray());
    m_systemctl->script(SHOW_STATE, {{QStringLiteral("active\n")}});
    QVERIFY(QtServiceController(SERVICE).isRunning());
    QCOMPARE(m_systemctl->calls(), QList<QStringList> {SHOW_STATE});
}

void TestServiceController::stateIsAskedEveryTime()
{
    m_systemctl->script(SHOW_STATE, {{QStringLiteral("inactive\n")}, {QStringLiteral("active\n")}});
    QtServiceController controller(SERVICE);
    QVERIFY(!controller.isRunning());
    QVERIFY(controller.start());
    QVERIFY(controller.isRunning());
    QCOMPARE(m_systemctl->calls(), (QList<QStringList> {SHOW_STATE, START, SHOW_STATE}));
}

void TestServiceController::stopWaitsUntilStopped_data()
{
    QTest::addColumn<int>("stopExitCode");
    QTest::addColumn<QList<Answer>>("states");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("polls");
    QTest::addColumn<QString>("logLine");

    const Answer active {QStringLiteral("active\n")};
    const Answer deactivating {QStringLiteral("deactivating\n")};
    const Answer inactive {QStringLiteral("inactive\n")};
    // The second value is the exit code, so this is a systemctl that fails without telling a
    // state.
    const Answer unknown {QString(), 1};
    QList<Answer> lastChance;
    // Fills all polls but the last with active. With ten polls that is nine times active and then
    // inactive, so the stop is seen at the last moment it still counts.
    for (int i = 1; i < QtServiceController::STOP_POLLS; ++i)
        lastChance << active;
    lastChance << inactive;

    QTest::newRow("at once") << 0 << QList<Answer> {inactive} << true << 1 << QString();
    QTest::newRow("after three polls")
            << 0 << QList<Answer> {active, deactivating, inactive} << true << 3 << QString();
    QTest::newRow("on the last poll") << 0 << lastChance << true << 10 << QString();
    QTest::newRow("never") << 0 << QList<Answer> {active} << false << 10
                           << "svcwarden did not stop within 50 ms";
    // Not knowing the state is no proof of a stop.
    QTest::newRow("state unknown")
            << 0 << QList<Answer> {unknown} << false << 10 << "svcwarden did not stop within 50 ms";
    // A refused request ends the call at once: no poll follows, and the state is not consulted
    // although it would have said inactive.
    QTest::newRow("stop refused") << 5 << QList<Answer> {inactive} << false << 0
                                  << "svcwarden was not asked to stop";
}

void TestServiceController::stopWaitsUntilStopped()
{
    QFETCH(int, stopExitCode);
    QFETCH(QList<Answer>, states);
    QFETCH(bool, stopped);
    QFETCH(int, polls);
    QFETCH(QString, logLine);
    m_systemctl->script(STOP, {{QString(), stopExitCode}});
    m_systemctl->script(SHOW_STATE, states);

    LogCapture log;
    QCOMPARE(QtServiceController(SERVICE).stop(), stopped);
    // The request comes first, followed by exactly this many polls; a poll made after inactive was
    // seen would make the list too long.
    QCOMPARE(m_systemctl->calls(), QList<QStringList> {STOP} + repeated(SHOW_STATE, polls));
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

void TestServiceController::unknownBackendTouchesNothing()
{
    // One swap of letters away from fake, so it shows that a near miss selects neither the fake
    // nor the default backend.
    m_environment->set("QTSOLUTIONS_SERVICE_BACKEND", "fkae");
    LogCapture log;
    QtServiceController controller(SERVICE);
    QVERIFY(log.contains(QStringLiteral("Unknown service backend")));
    QVERIFY(!controller.isInstalled());
    QVERIFY(!controller.isRunning());
    QVERIFY(!controller.start());
    QVERIFY(!controller.stop());
    QVERIFY(!controller.uninstall());
    // The answers above were all false without a question to systemctl, so an unknown name does
    // not fall back to systemd.
    QVERIFY(m_systemctl->calls().isEmpty());
}

void TestServiceController::statusTellsWhyWithoutLogging_data()
{
    QTest::addColumn<Answer>("enabled");
    QTest::addColumn<Answer>("state");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("failure");

    // A default answer is exit code 0 with no output. To is-enabled that means yes, but as an
    // answer about the state it is the failure in the last row.
    const Answer yes;
    const Answer no {QString(), 1};
    const Answer active {QStringLiteral("active\n")};
    const Answer inactive {QStringLiteral("inactive\n")};
    QTest::newRow("running") << yes << active << true << true << QString();
    QTest::newRow("installed, stopped") << yes << inactive << true << false << QString();
    // systemctl answers "not enabled" with a code of its own.
    QTest::newRow("not installed") << no << inactive << false << false << QString();
    // The state could not be read, yet installed stays true: the two answers are judged apart, and
    // running falls back to false.
    QTest::newRow("state not read") << yes << Answer {QString(), 1} << true << false
                                    << "systemctl show --property=ActiveState --value "
                                       "svcwarden.service failed: exit code 1";
    QTest::newRow("no state") << yes << Answer() << true << false
                              << "systemctl reported no state of svcwarden.service";
}

void TestServiceController::statusTellsWhyWithoutLogging()
{
    QFETCH(Answer, enabled);
    QFETCH(Answer, state);
    QFETCH(bool, installed);
    QFETCH(bool, running);
    QFETCH(QString, failure);
    m_systemctl->script(IS_ENABLED, {enabled});
    m_systemctl->script(SHOW_STATE, {state});

    LogCapture log;
    const QtServiceController::Status status = QtServiceController(SERVICE).status();
    QCOMPARE(status.installed, installed);
    QCOMPARE(status.running, running);
    QCOMPARE(status.failure, failure);
    QCOMPARE(log.messages(), QStringList());
    // Both questions are asked in this order, even where the first has already said that the unit
    // is not enabled.
    QCOMPARE(m_systemctl->calls(), (QList<QStringList> {IS_ENABLED, SHOW_STATE}));

    // Asked one at a time, the controller logs why.
    QtServiceController(SERVICE).isRunning();
    QCOMPARE(log.contains(failure), !failure.isEmpty());
}

void TestServiceController::cancelCutsACallShort_data()
{
    QTest::addColumn<QString>("action");
    // The call that hangs until the cancel.
    QTest::addColumn<QStringList>("hanging");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("state read") << "status" << SHOW_STATE << QString();
    QTest::newRow("start") << "start" << START
                           << "systemctl start svcwarden.service failed: cancelled, killed";
    // Its poll is cut short, and it waits no further.
    QTest::newRow("stop") << "stop" << SHOW_STATE
                          << "Waiting for the service svcwarden to stop was cancelled";
}

// A caller in another thread that must not wait, for example because its window closes,
// cuts the call under way short; the controller then does nothing more.
void TestServiceController::cancelCutsACallShort()
{
    QFETCH(QString, action);
    QFETCH(QStringList, hanging);
    QFETCH(QString, logLine);
    // The last value is the path of a file this test never makes, which leaves the call hanging
    // until it is cancelled. The scripted output says active, so a cancelled state read that
    // trusted it would wrongly give true.
    m_systemctl->script(
            hanging, {{QStringLiteral("active\n"), 0, 0, m_dir.filePath(QStringLiteral("never"))}});

    LogCapture log;
    QtServiceController controller(SERVICE);
    // Starts as true, so that the check for false after the join proves the cancelled call set it.
    bool result = true;
    QString failure;
    // The call blocks until it is cancelled and therefore needs a thread of its own. It writes
    // result and failure there, so the test may read them only after join().
    std::thread caller([&] {
        if (action == QLatin1String("status")) {
            const QtServiceController::Status status = controller.status();
            result = status.running;
            failure = status.failure;
        } else if (action == QLatin1String("start")) {
            result = controller.start();
        } else {
            result = controller.stop();
        }
    });
    // Waits until the hanging call is on record, so that the cancel meets a call under way and not
    // a controller that has yet to begin.
    QTRY_VERIFY_WITH_TIMEOUT(m_systemctl->calls().contains(hanging), 20000);
    controller.cancel();
    caller.join();
    QVERIFY(!result);
    if (action == QLatin1String("status"))
        QVERIFY2(failure.endsWith(QLatin1String("failed: cancelled, killed")), qPrintable(failure));
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));

    // A cancel lasts for the life of the controller: the calls below give false and the record
    // does not grow, so systemctl is not started again.
    const QList<QStringList> calls = m_systemctl->calls();
    QVERIFY(!controller.start());
    QVERIFY(!controller.isRunning());
    QCOMPARE(m_systemctl->calls(), calls);
}

// Selects the fake backend and writes its state under a group named after the service. It must run
// before the controller is constructed. The settings object writes the file when it is destroyed
// at the end of this function, so the values are on disk by the time a controller looks.
void TestServiceController::useFake(const QVariantMap &values)
{
    m_environment->set("QTSOLUTIONS_SERVICE_BACKEND", "fake");
    QSettings state(m_dir.filePath(QStringLiteral("state")), QSettings::IniFormat);
    state.beginGroup(SERVICE);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        state.setValue(it.key(), it.value());
}

// Addresses the value by group and key, for example svcwarden/calls, where the fake backend keeps
// the list of actions asked of it.
QVariant TestServiceController::fakeValue(const QString &key) const
{
    QSettings state(m_dir.filePath(QStringLiteral("state")), QSettings::IniFormat);
    return state.value(SERVICE + QLatin1Char('/') + key);
}

void TestServiceController::fakeLifecycle()
{
    // Three polls is well within the ten that stop() allows, so this stop succeeds after some
    // waiting.
    useFake({{QStringLiteral("installed"), true}, {QStringLiteral("stopPolls"), 3}});
    QtServiceController controller(SERVICE);
    QVERIFY(controller.isInstalled());
    QVERIFY(!controller.isRunning());
    QVERIFY(controller.start());
    QVERIFY(controller.isRunning());
    QVERIFY(controller.stop());
    QVERIFY(!controller.isRunning());
    QVERIFY(controller.uninstall());
    QVERIFY(!controller.isInstalled());
    // The fake notes the actions but not the questions, so the isInstalled() and isRunning() calls
    // above leave no trace here.
    QCOMPARE(fakeValue(QStringLiteral("calls")).toStringList(),
             (QStringList {QStringLiteral("start"), QStringLiteral("stop"),
                           QStringLiteral("uninstall")}));
    QVERIFY(m_systemctl->calls().isEmpty());
}

void TestServiceController::fakeStopThatNeverEnds()
{
    // With stopPolls at -1 the fake accepts the stop but never finishes it, so stop() uses up its
    // polls and the service still counts as running.
    useFake({{QStringLiteral("installed"), true},
             {QStringLiteral("running"), true},
             {QStringLiteral("stopPolls"), -1}});
    QtServiceController controller(SERVICE);
    LogCapture log;
    QVERIFY(!controller.stop());
    QVERIFY(log.contains(QStringLiteral("svcwarden did not stop within")));
    QVERIFY(controller.isRunning());
    // Started again, a service that was stopping runs on.
    QVERIFY(controller.start());
    QVERIFY(controller.isRunning());
}

void TestServiceController::fakeRefusals_data()
{
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<QString>("action");

    const QVariantMap stopped {{QStringLiteral("installed"), true}};
    const QVariantMap running {{QStringLiteral("installed"), true},
                               {QStringLiteral("running"), true}};
    const QStringList all {QStringLiteral("uninstall"), QStringLiteral("start"),
                           QStringLiteral("stop")};
    for (const QString &action : all) {
        // The stop is refused from a running service and the other two actions from a stopped one,
        // so the refusal is the reason for the failure and not a state in which there was nothing
        // to do.
        QVariantMap refusing = action == QLatin1String("stop") ? running : stopped;
        refusing.insert(QStringLiteral("refuse"), QStringList {action});
        QTest::addRow("%s refused", qPrintable(action)) << refusing << action;
        // An empty map writes no values, so the fake finds no installed service and has to turn
        // down each of the three actions.
        QTest::addRow("%s not installed", qPrintable(action)) << QVariantMap() << action;
    }
}

void TestServiceController::fakeRefusals()
{
    QFETCH(QVariantMap, state);
    QFETCH(QString, action);
    useFake(state);
    QtServiceController controller(SERVICE);
    // The rows begin in different states, so the state is read first and compared afterwards: an
    // action that fails must leave both answers as they were.
    const bool wasInstalled = controller.isInstalled();
    const bool wasRunning = controller.isRunning();
    if (action == QLatin1String("uninstall"))
        QVERIFY(!controller.uninstall());
    else if (action == QLatin1String("start"))
        QVERIFY(!controller.start());
    else
        QVERIFY(!controller.stop());
    QCOMPARE(controller.isInstalled(), wasInstalled);
    QCOMPARE(controller.isRunning(), wasRunning);
}

void TestServiceController::fakeWithoutStateFile()
{
    m_environment->set("QTSOLUTIONS_SERVICE_BACKEND", "fake");
    // Without a path the fake has nowhere to keep its state. The constructor logs the variable's
    // name, and the controller then answers false without turning to systemctl.
    m_environment->set("QTSOLUTIONS_SERVICE_STATE", QByteArray());
    LogCapture log;
    QtServiceController controller(SERVICE);
    QVERIFY(log.contains(QStringLiteral("QTSOLUTIONS_SERVICE_STATE")));
    QVERIFY(!controller.isInstalled());
    QVERIFY(!controller.start());
    QVERIFY(m_systemctl->calls().isEmpty());
}

void TestServiceController::install_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<BoundedProcess::End>("end");
    QTest::addColumn<int>("exitCode");

    const int usual = ServiceTimings().installTimeoutMs;
    using End = BoundedProcess::End;
    QTest::newRow("exit 0") << "svcwarden.exe" << Answer() << QString() << usual << End::Exited
                            << 0;
    QTest::newRow("exit 1") << "svcwarden.exe" << Answer {QString(), 1} << "exit code 1" << usual
                            << End::Exited << 1;
    // The code tells the caller why; the words go to the log.
    QTest::newRow("says why") << "svcwarden.exe"
                              << Answer {QString(), 4, 0, QString(),
                                         QStringLiteral("systemd does not run\n")}
                              << "exit code 4: systemd does not run" << usual << End::Exited << 4;
    QTest::newRow("says why on its output")
            << "svcwarden.exe" << Answer {QStringLiteral("not root\n"), 5}
            << "exit code 5: not root" << usual << End::Exited << 5;
    // The password never reaches the log.
    QTest::newRow("repeats the password")
            << "svcwarden.exe"
            << Answer {QString(), 1, 0, QString(), QStringLiteral("svc:pa55word refused")}
            << "svc:*** refused" << usual << End::Exited << 1;
    QTest::newRow("missing program")
            << "missing.exe" << Answer() << "missing.exe" << usual << End::NotStarted << -1;
    // A program that never ends must not hang the configurator.
    QTest::newRow("hangs") << "svcwarden.exe" << Answer {QString(), 0, 60000}
                           << "no end within 500 ms, killed" << 500 << End::Killed << -1;
}

void TestServiceController::install()
{
    QFETCH(QString, program);
    QFETCH(Answer, answer);
    QFETCH(QString, logLine);
    QFETCH(int, timeoutMs);
    QFETCH(BoundedProcess::End, end);
    QFETCH(int, exitCode);
    const QString account = QStringLiteral("svc");
    const QString password = QStringLiteral("pa55word");
    // The installer must be called with exactly these arguments, as the answer is scripted for
    // this list. The password is one of them, so a logged command line would reveal it.
    const QStringList arguments {QStringLiteral("-i"), account, password};
    m_installer->script(arguments, {answer});
    // Set before install() is called, so that the row's own timeout applies to it; cleanup()
    // restores the usual one.
    setServiceTimings(timeoutMs);

    const QString path
            = QFileInfo(m_installer->programPath()).absolutePath() + QLatin1Char('/') + program;
    LogCapture log;
    const ServiceInstallResult result = QtServiceController::install(path, account, password);
    QCOMPARE(result.end, end);
    if (end == BoundedProcess::End::Exited)
        QCOMPARE(result.exitCode, exitCode);
    // Needs both an ordinary end and code 0: exit code 4 ends by itself and is still not
    // installed, and a killed program is not either.
    QCOMPARE(result.installed(), end == BoundedProcess::End::Exited && exitCode == 0);
    // A program killed for hanging may not have started far enough to note its call on a
    // loaded machine; the programs that end show the arguments.
    if (program == QLatin1String("svcwarden.exe") && answer.delayMs == 0)
        QCOMPARE(m_installer->calls(), QList<QStringList> {arguments});
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
    // Checked for every row, not just the one that repeats the password, because each failure
    // message could have quoted the arguments.
    QVERIFY(!log.contains(password));
}

void TestServiceController::programRunningOutsideTheManager_data()
{
    QTest::addColumn<QVariantMap>("fake");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("runningOutside");

    const QVariantMap stopped {{QStringLiteral("installed"), true}};
    const QVariantMap running {{QStringLiteral("installed"), true},
                               {QStringLiteral("running"), true}};
    // An empty map: the systemd backend, whose systemctl cannot be run here.
    QTest::newRow("stopped, announced") << stopped << true << false << true;
    QTest::newRow("stopped, silent") << stopped << false << false << false;
    // The presence is announced here too, but the manager already accounts for the program, so it
    // does not count as running outside.
    QTest::newRow("running under the manager") << running << true << true << false;
    // A state that cannot be read counts as not running, so the announced program is reported as
    // running outside the manager.
    QTest::newRow("no manager to ask, announced") << QVariantMap() << true << false << true;
    QTest::newRow("no manager to ask, silent") << QVariantMap() << false << false << false;
}

void TestServiceController::programRunningOutsideTheManager()
{
    QFETCH(QVariantMap, fake);
    QFETCH(bool, announced);
    QFETCH(bool, running);
    QFETCH(bool, runningOutside);
    // Exit code 1 makes the state unreadable. Only this branch yields a failure text, which is why
    // the check below ties an empty failure to a row with fake values.
    if (fake.isEmpty())
        m_systemctl->script(SHOW_STATE, {{QString(), 1}});
    else
        useFake(fake);
    const QString folder = m_dir.filePath(QStringLiteral("queue"));
    QVERIFY(QDir().mkpath(folder));
    // The rows share one folder. A presence held in an earlier row went with its object, so a
    // silent row finds the folder free.
    ServicePresence presence(folder);
    QString error;
    if (announced)
        QVERIFY2(presence.hold(&error), qPrintable(error));

    const QtServiceController controller(SERVICE, folder);
    const QtServiceController::Status status = controller.status();
    QCOMPARE(status.running, running);
    QCOMPARE(status.runningOutside, runningOutside);
    QCOMPARE(status.failure.isEmpty(), !fake.isEmpty());
    // Tells of the presence alone, so it is true even in the row where the manager itself runs the
    // program.
    QCOMPARE(controller.isPresent(), announced);
    // Without a folder to look in, nothing is known of a program outside the manager.
    QCOMPARE(QtServiceController(SERVICE).status().runningOutside, false);
}

// Whoever holds the presence announces the program, until it goes; a program it starts
// does not keep it.
void TestServiceController::presenceGoesWithItsHolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("presence"));
    // No other test makes a folder of this name, so it does not exist yet; a missing folder and
    // one without a holder must both count as not held.
    QVERIFY(!ServicePresence::isHeld(folder));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!ServicePresence::isHeld(folder));
    // Declared outside the block so that the child is still running when both holders have gone.
    QProcess child;
    {
        ServicePresence presence(folder);
        QString error;
        QVERIFY2(presence.hold(&error), qPrintable(error));
        QVERIFY(ServicePresence::isHeld(folder));
        // Looking does not stand in the way of a second holder.
        ServicePresence second(folder);
        QVERIFY2(second.hold(&error), qPrintable(error));
        // Started while the presence is held. If the child inherited what holds it, the folder
        // would still count as held after the block, for as long as the child sleeps.
        child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(child.waitForStarted());
    }
    QVERIFY(!ServicePresence::isHeld(folder));
    // Ended and waited for here, because a QProcess destroyed while its program runs prints a
    // warning and kills it.
    child.kill();
    child.waitForFinished();
}

void TestServiceController::presenceIsRootsOrTheFolderOwners_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<LockHolder::Kind>("kind");
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<bool>("ownPresenceToo");
    QTest::addColumn<bool>("present");

    const LockHolder::Kind record = LockHolder::Kind::Record;
    // Empty: the test's own account, root where the tests run as root.
    QTest::newRow("own account, another process") << "" << record << "" << false << true;
    QTest::newRow("another account") << "nobody" << record << "" << false << false;
    // A record lock belongs to a process, whose account can be looked up. A lock of the open file
    // names no process, so it cannot be shown to be root's or the owner's and does not count.
    QTest::newRow("another account, a lock of the open file")
            << "nobody" << LockHolder::Kind::OpenFile << "" << false << false;
    QTest::newRow("the folder's owner") << "nobody" << record << "nobody" << false << true;
    // The holder is neither root nor the owner, so the folder having an owner other than root does
    // not let further accounts in.
    QTest::newRow("another account in the owner's folder")
            << "daemon" << record << "nobody" << false << false;
    // Two locks stand on the folder at once, and the one that does not count must not hide the one
    // that does.
    QTest::newRow("another account beside the own presence")
            << "nobody" << record << "" << true << true;
}

// Any account that may read the folder may lock it: only a presence that root or the
// folder's owner holds tells that the service's program runs.
void TestServiceController::presenceIsRootsOrTheFolderOwners()
{
    QFETCH(QString, holder);
    QFETCH(LockHolder::Kind, kind);
    QFETCH(QString, folderOwner);
    QFETCH(bool, ownPresenceToo);
    QFETCH(bool, present);
    // Only rows that name an account need root; the first row leaves both names empty and runs
    // under any account.
    if ((!holder.isEmpty() || !folderOwner.isEmpty()) && ::geteuid() != 0)
        QSKIP("Locking and owning as another account takes root");
    // A directory for each row, because a row may give the folder to another account, and that
    // would carry over into the next one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("queue"));
    QVERIFY(QDir().mkpath(folder));
    if (!folderOwner.isEmpty())
        QVERIFY(changeOwner(folder, folderOwner));
    ServicePresence own(folder);
    QString error;
    if (ownPresenceToo)
        QVERIFY2(own.hold(&error), qPrintable(error));

    LockHolder lock(folder, kind, holder);
    // Without this check, a lock that could not be taken would look the same as one that was
    // rightly ignored, and the rows that expect false would prove nothing.
    QVERIFY(lock.holds());
    QCOMPARE(ServicePresence::isHeld(folder), present);
    // The controller must apply the same rule as the direct question, so both are compared with
    // the same expected value.
    QCOMPARE(QtServiceController(SERVICE, folder).isPresent(), present);
}

QTEST_GUILESS_MAIN(TestServiceController)
#include "tst_servicecontroller.moc"
