#include "testbusclient.h"

#include "relayd/sharedobjectsstorage.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"

#include <QtTest>

using bus::RelaydCommand;
using bus::RelaydObject;
using bus::SharedObjectsStorage;

namespace {

constexpr int BusWaitMs = 20000;

} // namespace

// Clients outliving their broker, and clients that start before it.
class TestRelaydReconnect : public QObject
{
    Q_OBJECT

private slots:
    void brokerRestartIsSurvived();
    void clientStartedBeforeTheBrokerJoinsLater();
};

void TestRelaydReconnect::brokerRestartIsSurvived()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const RelaydObject kept
            = makeObject(QStringLiteral("relaydtest.kept"), {{QStringLiteral("version"), 1}});
    TestBusClient publisher(QStringLiteral("relaydtest-publisher"));
    TestBusClient follower(QStringLiteral("relaydtest-follower"), {kept.name()});
    QVERIFY(publisher.start());
    QVERIFY(follower.start());
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isOpen() && follower.isOpen(), BusWaitMs);
    QVERIFY(publisher.publishNow(kept));
    QTRY_COMPARE_WITH_TIMEOUT(follower.objects.size(), 1, BusWaitMs);

    LogCapture log;
    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!follower.isOpen() && !publisher.isOpen(), BusWaitMs);
    // Long enough for several attempts to fail.
    QTest::qWait(1500);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(follower.isOpen() && publisher.isOpen(), BusWaitMs);

    // The followed object comes again, and the hook sees it again.
    QTRY_COMPARE_WITH_TIMEOUT(follower.objects.size(), 2, BusWaitMs);
    QCOMPARE(follower.objects.last(), kept);

    // Commands flow again both ways.
    const RelaydCommand ping = publisher.ping(follower.clientName());
    emit publisher.sendCommand(ping);
    QTRY_VERIFY_WITH_TIMEOUT(SharedObjectsStorage().containsAnswer(ping.uid()), BusWaitMs);

    // Each connection reports the outage once, however many attempts failed, and its end once.
    for (const QString &role : {QStringLiteral("msg"), QStringLiteral("query")}) {
        for (const TestBusClient *client : {&publisher, &follower}) {
            const QString id = QStringLiteral("%1.%2.").arg(client->clientName(), role);
            QCOMPARE(log.count(id + QString::number(QCoreApplication::applicationPid())
                               + QStringLiteral(" has no bus at")),
                     1);
            QCOMPARE(log.count(id + QString::number(QCoreApplication::applicationPid())
                               + QStringLiteral(" is connected to the bus again")),
                     1);
        }
    }
}

void TestRelaydReconnect::clientStartedBeforeTheBrokerJoinsLater()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const RelaydObject settings = makeObject(QStringLiteral("relaydtest.settings"),
                                             {{QStringLiteral("hostRs"), QStringLiteral("COM3")}});
    {
        TestBusClient publisher(QStringLiteral("relaydtest-early-publisher"));
        QVERIFY(publisher.start());
        QTRY_VERIFY_WITH_TIMEOUT(publisher.isOpen(), BusWaitMs);
        QVERIFY(publisher.publishNow(settings));
        RelaydObject check;
        QVERIFY(publisher.loadNow(settings.name(), check));
    }
    broker.stop();

    TestBusClient early(QStringLiteral("relaydtest-early"), {settings.name()});
    QVERIFY(early.start());
    QVERIFY(!early.isOpen());

    // Closed: a load fails without claiming the object is absent.
    {
        LogCapture log;
        emit early.loadObject(settings.name());
        QTRY_VERIFY(log.contains(QStringLiteral("Could not load relaydtest.settings")));
        QVERIFY(early.loaded.isEmpty());
    }

    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(early.isOpen(), BusWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(early.objects.size(), 1, BusWaitMs);
    QCOMPARE(early.objects.first(), settings);
    QCOMPARE(SharedObjectsStorage().get(settings.name()), settings);
}

QTEST_GUILESS_MAIN(TestRelaydReconnect)
#include "tst_relaydreconnect.moc"
