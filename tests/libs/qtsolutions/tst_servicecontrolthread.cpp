// The services manager's controller in a thread of its own: where the calls run and their
// results arrive, their order, and what going away does to a call that hangs.

#include "qtsolutions/servicecontrolthread.h"
#include "qtsolutions/servicetimings.h"

#include "support/commandstandin.h"
#include "support/environmentoverride.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Names the unit in the fake backend's state file and in the systemctl arguments below, so the
// literal svcwarden.service must change along with it.
const QString SERVICE = QStringLiteral("svcwarden");
const QStringList SHOW_STATE {QStringLiteral("show"), QStringLiteral("--property=ActiveState"),
                              QStringLiteral("--value"), QStringLiteral("svcwarden.service")};
// An upper limit only: the QTRY macros return as soon as their condition holds, so a passing run
// does not wait this long.
constexpr int WAIT_MS = 20000;

} // namespace

class TestServiceControlThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void resultsComeBackInTheOwnersThreadInOrder();
    void goingAwayCutsAHangingCallShort();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CommandStandIn> m_systemctl;
};

void TestServiceControlThread::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_systemctl = std::make_unique<CommandStandIn>(QStringLiteral("systemctl"));
    QVERIFY2(m_systemctl->isReady(), qPrintable(m_systemctl->errorString()));
    // The real systemctl must never be reached.
    m_systemctl->putFirstOnPath();
    ServiceTimings serviceTimings;
    // Set before any controller is made; the other timings keep the defaults of ServiceTimings.
    serviceTimings.stopPollIntervalMs = 5;
    ServiceTimings::setCurrent(serviceTimings);
}

void TestServiceControlThread::resultsComeBackInTheOwnersThreadInOrder()
{
    const QString stateFile = m_dir.filePath(QStringLiteral("state"));
    {
        // The inner scope matters: QSettings writes its changes out when destroyed, so the file is
        // complete before the controller's thread reads it.
        QSettings state(stateFile, QSettings::IniFormat);
        state.setValue(SERVICE + QStringLiteral("/installed"), true);
    }
    EnvironmentOverride environment;
    environment.set("QTSOLUTIONS_SERVICE_BACKEND", "fake");
    environment.set("QTSOLUTIONS_SERVICE_STATE", QFile::encodeName(stateFile));

    ServiceControlThread service(SERVICE);
    QThread *const owner = QThread::currentThread();
    // Atomic because the calls write these in the service's thread while the test reads them in
    // the owner's. The list of results needs no such care, as its callback is checked to run in
    // the owner's thread.
    std::atomic<int> inside {0};
    std::atomic<bool> overlapped {false};
    std::atomic<bool> inOwnersThread {false};
    QStringList done;
    const auto call = [&](const QString &name, auto action) {
        // run() returns before the action is carried out, so action and name are captured by copy;
        // the references are to locals of the test, which waits for all five results.
        service.run(
                [&, action](QtServiceController &controller) {
                    // A lone call takes the count from 0 to 1; a second one entering before the
                    // decrement would make it 2 and set the flag.
                    overlapped = overlapped || ++inside > 1;
                    inOwnersThread = inOwnersThread || QThread::currentThread() == owner;
                    // Lengthens each call, so that two running at once would be likely to meet.
                    QThread::msleep(5);
                    const bool result = action(controller);
                    --inside;
                    return result;
                },
                [&, name](bool result) {
                    QCOMPARE(QThread::currentThread(), owner);
                    done << QStringLiteral("%1 %2").arg(name, result ? QStringLiteral("true")
                                                                     : QStringLiteral("false"));
                });
    };
    // The answers reveal the order: the service starts out installed but stopped, so the same
    // question gives false before start and true after it.
    call(QStringLiteral("running"), [](QtServiceController &c) { return c.isRunning(); });
    call(QStringLiteral("start"), [](QtServiceController &c) { return c.start(); });
    call(QStringLiteral("running"), [](QtServiceController &c) { return c.isRunning(); });
    call(QStringLiteral("stop"), [](QtServiceController &c) { return c.stop(); });
    call(QStringLiteral("installed"), [](QtServiceController &c) { return c.isInstalled(); });
    // Nothing comes back before the owner's event loop runs.
    QCOMPARE(done, QStringList());

    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 5, WAIT_MS);
    QCOMPARE(done, (QStringList {QStringLiteral("running false"), QStringLiteral("start true"),
                                 QStringLiteral("running true"), QStringLiteral("stop true"),
                                 QStringLiteral("installed true")}));
    QVERIFY(!overlapped);
    QVERIFY(!inOwnersThread);
}

// As when the window closes while systemctl hangs: the object goes at once, the hanging
// call ends as cancelled, the calls waiting behind it never run and no result arrives.
void TestServiceControlThread::goingAwayCutsAHangingCallShort()
{
    EnvironmentOverride environment;
    environment.set("QTSOLUTIONS_SERVICE_BACKEND", "systemd");
    m_systemctl->reset();
    // Nothing in this test makes the file "never", which is what keeps this answer from
    // completing.
    m_systemctl->script(SHOW_STATE, {{QStringLiteral("active\n"), 0, 0,
                                      m_dir.filePath(QStringLiteral("never"))}});

    auto service = std::make_unique<ServiceControlThread>(SERVICE);
    QString failure;
    bool laterCallRan = false;
    bool resultArrived = false;
    service->run(
            [&failure](QtServiceController &controller) {
                failure = controller.status().failure;
                return true;
            },
            [&resultArrived](bool) { resultArrived = true; });
    service->run(
            [&laterCallRan](QtServiceController &) {
                laterCallRan = true;
                return true;
            },
            [&resultArrived](bool) { resultArrived = true; });
    // Destroying the service before systemctl has been called would leave no hanging call to cut
    // short, and the failure text would be missing.
    QTRY_VERIFY_WITH_TIMEOUT(m_systemctl->calls().contains(SHOW_STATE), WAIT_MS);

    service.reset();
    QVERIFY2(failure.endsWith(QLatin1String("cancelled, killed")), qPrintable(failure));
    QVERIFY(!laterCallRan);
    // Delivers whatever was still queued for this thread; without it a late result would go
    // unnoticed and the check below would prove nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!resultArrived);
}

QTEST_GUILESS_MAIN(TestServiceControlThread)
#include "tst_servicecontrolthread.moc"
