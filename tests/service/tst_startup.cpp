/*
 * Runs the service as a separate process against a broker of the test's own and judges it from
 * outside, by its log, its exit code and what it leaves on the bus. A new broker and an empty
 * profile folder are made before each test and dropped after it, so no settings object is there
 * unless the test publishes one. Whatever the service should find at its start, be it settings,
 * environment or a stopped broker, has to be prepared before start(). Log texts serve as the
 * synchronisation points: a test waits for one before it sends a signal or reads the bus.
 */
#include "buspeer.h"
#include "kovarprocess.h"

#include "relayd/relaydobject.h"
#include "relayd/relaydpresence.h"
#include "relayd/relaydqueryhandler.h"
#include "support/mosquittobroker.h"
#include "support/takentempnames.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

const QLatin1String DEFAULTS("START WITH DEFAULT SETTINGS");
const QLatin1String SECRET("s3cret-Psw");

// The uid and the time are made anew on each call, so two calls give two distinct objects with the
// same name and content. The handler that publishes one is gone before the service starts, so the
// object has to stay on the bus without it.
bus::RelaydObject settingsObject()
{
    bus::RelaydObject object;
    object.setName(QStringLiteral("settings.zunder"));
    object.setContent({{QStringLiteral("remoteCashier"), QStringLiteral("cashier1")},
                       {QStringLiteral("remoteCashierPsw"), QString(SECRET)},
                       {QStringLiteral("fsClientId"), QStringLiteral("client-7")}});
    object.setStored(true);
    object.setPermanent(true);
    object.setPublisher(QStringLiteral("ventrix"));
    object.setDateTime(QDateTime::currentDateTime());
    object.genUid();
    return object;
}

} // namespace

// The service started as a program: how it reaches its workers, refuses a second
// instance and stops.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startsWithDefaultSettings();
    void startsWithTheSettingsObject();
    void waitsForTheBus();
    void secondInstanceIsRefused();
    void startsWhileAnotherAccountHoldsTheTemporaryLockNames();
    void stopsInOrderOnSignal_data();
    void stopsInOrderOnSignal();
    void stopsBeforeTheBusCame();
    void presenceOnTheBusFollowsTheService_data();
    void presenceOnTheBusFollowsTheService();

private:
    bool publish(const bus::RelaydObject &object);
    bool loadFromBus(const QString &name, bus::RelaydObject &object);

    QScopedPointer<MosquittoBroker> m_broker;
    QScopedPointer<QTemporaryDir> m_profile;
};

void TestStartup::init()
{
    m_broker.reset(new MosquittoBroker);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    m_profile.reset(new QTemporaryDir);
    QVERIFY(m_profile->isValid());
}

// The processes are local to the test functions and are destroyed before this runs, so the broker
// and the profile folder outlive them.
void TestStartup::cleanup()
{
    m_broker.reset();
    m_profile.reset();
}

// A handler is opened for this one call, so the broker must be running. False stands for a failed
// connection as well as a failed publication.
bool TestStartup::publish(const bus::RelaydObject &object)
{
    bus::RelaydQueryHandler handler(QStringLiteral("ventrix"));
    return handler.open() && handler.publish(object);
}

bool TestStartup::loadFromBus(const QString &name, bus::RelaydObject &object)
{
    bus::RelaydQueryHandler handler(QStringLiteral("ventrix"));
    return handler.open() && handler.loadObject(name, object);
}

void TestStartup::startsWithDefaultSettings()
{
    KovarProcess kovar(m_profile->path());
    QVERIFY(kovar.start());
    QVERIFY2(kovar.waitForLog(DEFAULTS), qPrintable(kovar.log()));
    QVERIFY2(kovar.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(kovar.log()));
    // Both texts were found above, so the comparison is between two real positions in the log.
    QVERIFY(kovar.logIndex(DEFAULTS) < kovar.logIndex(KovarProcess::WORKERS_STARTED));

    // The cashiers went out before the workers were told to start.
    bus::RelaydObject cashiers;
    QVERIFY(loadFromBus(QStringLiteral("zunder.cashiers"), cashiers));
    QCOMPARE(cashiers.publisher(), QStringLiteral("zunder"));
    QVERIFY(cashiers.content().contains(QStringLiteral("cashiers")));
    QVERIFY(!cashiers.isLogged());
}

void TestStartup::startsWithTheSettingsObject()
{
    QVERIFY(publish(settingsObject()));
    KovarProcess kovar(m_profile->path());
    QVERIFY(kovar.start());
    QVERIFY2(kovar.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(kovar.log()));
    // This text occurs in the published object, so its presence in the log shows that the object's
    // content was read.
    QVERIFY2(kovar.waitForLog(QStringLiteral("client-7")), qPrintable(kovar.log()));
    // Both bus workers announce the settings; the workers start once.
    QTest::qWait(500);
    QCOMPARE(kovar.logCount(KovarProcess::WORKERS_STARTED), 1);
    QVERIFY(!kovar.log().contains(DEFAULTS));

    // A later settings object changes nothing until a restart.
    QVERIFY(publish(settingsObject()));
    QTest::qWait(500);
    QCOMPARE(kovar.logCount(KovarProcess::WORKERS_STARTED), 1);
    // Checked last, so that the log covers the handling of both settings objects.
    QVERIFY2(!kovar.log().contains(SECRET), qPrintable(kovar.log()));
}

void TestStartup::waitsForTheBus()
{
    // init() has already started the broker, so it is stopped before the service gets a chance to
    // connect.
    m_broker->stop();
    KovarProcess kovar(m_profile->path());
    QVERIFY(kovar.start());
    QVERIFY2(kovar.waitForLog(QStringLiteral("The bus is not reachable")), qPrintable(kovar.log()));
    // This wait is meant to run out: 1.5 seconds must pass without the workers starting.
    QVERIFY(!kovar.waitForLog(KovarProcess::WORKERS_STARTED, 1500));

    // The same service process has to connect by itself once the broker is back. No settings were
    // published, so it goes on with the defaults.
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    QVERIFY2(kovar.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(kovar.log()));
    QVERIFY(kovar.log().contains(DEFAULTS));
    bus::RelaydObject cashiers;
    QVERIFY(loadFromBus(QStringLiteral("zunder.cashiers"), cashiers));
}

void TestStartup::secondInstanceIsRefused()
{
    KovarProcess first(m_profile->path());
    QVERIFY(first.start());
    QVERIFY2(first.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(first.log()));

    KovarProcess second(m_profile->path());
    QVERIFY(second.start());
    QVERIFY(second.waitForFinished());
    QVERIFY2(second.log().contains(QStringLiteral("The service is already running!")),
             qPrintable(second.log()));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    // An exit code keeps eight bits on Unix, so -1 is seen as 255.
    QCOMPARE(second.process().exitCode(), 255);
    QVERIFY(!second.log().contains(KovarProcess::WORKERS_STARTED));

    // The refused start must leave the first instance running and still able to stop normally.
    QCOMPARE(first.process().state(), QProcess::Running);
    first.sendSignal(SIGTERM);
    QVERIFY(first.waitForFinished());
    QCOMPARE(first.process().exitCode(), 0);
}

// kovar under svcwarden has no XDG_RUNTIME_DIR; another account made, in the shared
// temporary folder, the runtime folder and the lock file that it would have taken there.
void TestStartup::startsWhileAnotherAccountHoldsTheTemporaryLockNames()
{
    // The names stay taken until the end of the test. Where they can't be made, the test is
    // skipped rather than failed.
    TakenTempNames taken;
    QString error;
    if (!taken.make(QStringLiteral("nobody"),
                    {QStringLiteral("kovar") + KovarProcess::instanceSuffix()}, &error))
        QSKIP(qPrintable(error));
    KovarProcess first(m_profile->path());
    taken.applyTo(first.environment());
    QVERIFY(first.start());
    QVERIFY2(first.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(first.log()));

    // Given the same environment, the second instance must still be refused: the first has to hold
    // a working lock, not just go on without one.
    KovarProcess second(m_profile->path());
    taken.applyTo(second.environment());
    QVERIFY(second.start());
    QVERIFY(second.waitForFinished());
    QVERIFY2(second.log().contains(QStringLiteral("The service is already running!")),
             qPrintable(second.log()));
}

void TestStartup::stopsInOrderOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestStartup::stopsInOrderOnSignal()
{
    QFETCH(int, signalNumber);
    KovarProcess kovar(m_profile->path());
    QVERIFY(kovar.start());
    QVERIFY2(kovar.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(kovar.log()));
    kovar.sendSignal(signalNumber);
    QVERIFY(kovar.waitForFinished());
    QCOMPARE(kovar.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(kovar.process().exitCode() == 0, qPrintable(kovar.log()));
    const int received = kovar.logIndex(QStringLiteral("received: stopping the service"));
    const int stopped = kovar.logIndex(QStringLiteral("Service stopped"));
    // The first index is tested by itself, because a missing text at -1 would still come before a
    // "Service stopped" that was found.
    QVERIFY2(received >= 0 && stopped > received, qPrintable(kovar.log()));

    // The instance lock went with it: the service starts again.
    KovarProcess again(m_profile->path());
    QVERIFY(again.start());
    QVERIFY2(again.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(again.log()));
}

void TestStartup::stopsBeforeTheBusCame()
{
    m_broker->stop();
    KovarProcess kovar(m_profile->path());
    QVERIFY(kovar.start());
    QVERIFY2(kovar.waitForLog(QStringLiteral("The bus is not reachable")), qPrintable(kovar.log()));
    // The signal arrives while the service is still waiting for the bus, so stopping must work
    // with no workers started, and still end with code 0.
    kovar.sendSignal(SIGTERM);
    QVERIFY(kovar.waitForFinished());
    QCOMPARE(kovar.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(kovar.process().exitCode() == 0, qPrintable(kovar.log()));
    QVERIFY(kovar.log().contains(QStringLiteral("Service stopped")));
    QVERIFY(!kovar.log().contains(KovarProcess::WORKERS_STARTED));
}

void TestStartup::presenceOnTheBusFollowsTheService_data()
{
    QTest::addColumn<int>("signalNumber");
    // It takes its presence away; the broker does it for one that is killed.
    QTest::newRow("stopped") << int(SIGTERM);
    // SIGKILL can't be handled, so the process gets no chance to withdraw anything itself.
    QTest::newRow("killed") << int(SIGKILL);
}

void TestStartup::presenceOnTheBusFollowsTheService()
{
    QFETCH(int, signalNumber);
    constexpr int BusWaitMs = 20000;
    const QString zunder = QStringLiteral("zunder");
    // The peer runs in the test's own process and must be started before the service, so that it
    // sees the presence come and go.
    BusPeer peer(QStringLiteral("startup-peer"));
    QVERIFY(peer.start());
    // Known absent: the peer's record is complete.
    QTRY_VERIFY_WITH_TIMEOUT(bus::RelaydPresence::isAbsent(zunder), BusWaitMs);

    KovarProcess kovar(m_profile->path());
    QVERIFY(kovar.start());
    QVERIFY2(kovar.waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(kovar.log()));
    QTRY_VERIFY_WITH_TIMEOUT(!bus::RelaydPresence::isAbsent(zunder), BusWaitMs);
    kovar.sendSignal(signalNumber);
    // The exit code isn't compared here, since a killed process has no normal exit.
    QVERIFY(kovar.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(bus::RelaydPresence::isAbsent(zunder), BusWaitMs);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
