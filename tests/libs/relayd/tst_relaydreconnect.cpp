#include "testbusclient.h"

#include "relayd/relaydqueryhandler.h"
#include "relayd/sharedobjectsstorage.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"

#include <QtTest>

Q_DECLARE_METATYPE(MosquittoBroker::Listener)

using bus::RelaydCommand;
using bus::RelaydObject;
using bus::SharedObjectsStorage;

namespace {

constexpr int BusWaitMs = 20000;

RelaydCommand commandFor(const QString &receiver)
{
    RelaydCommand command;
    command.setName(QStringLiteral("print"));
    command.setSender(QStringLiteral("relaydtest-sender"));
    command.setReciever(receiver);
    command.setDateTime(QDateTime::currentDateTime());
    command.genUid();
    return command;
}

// A request of the query worker, as the controller passes it on.
enum Request { SendCommand, Publish, Load };

} // namespace

// Clients outliving their broker, and clients that start before it.
class TestRelaydReconnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void brokerRestartIsSurvived_data();
    void brokerRestartIsSurvived();
    void clientStartedBeforeTheBrokerJoinsLater();
    void failedRequestComesBackAtOnce_data();
    void failedRequestComesBackAtOnce();
    void loadOfAHungBrokerFailsAndNamesNoSecret();
};

void TestRelaydReconnect::brokerRestartIsSurvived_data()
{
    QTest::addColumn<MosquittoBroker::Listener>("listener");

    QTest::newRow("loopback port") << MosquittoBroker::Listener::LoopbackPort;
    // As the installation's broker: while it is down, its socket is gone.
    QTest::newRow("socket") << MosquittoBroker::Listener::Socket;
}

void TestRelaydReconnect::brokerRestartIsSurvived()
{
    QFETCH(MosquittoBroker::Listener, listener);

    MosquittoBroker broker(listener);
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
    Q_EMIT publisher.sendCommand(ping);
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
        Q_EMIT early.loadObject(settings.name());
        QTRY_VERIFY(log.contains(QStringLiteral("Could not load relaydtest.settings")));
        QVERIFY(early.loaded.isEmpty());
    }

    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(early.isOpen(), BusWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(early.objects.size(), 1, BusWaitMs);
    QCOMPARE(early.objects.first(), settings);
    QCOMPARE(SharedObjectsStorage().get(settings.name()), settings);
}

void TestRelaydReconnect::failedRequestComesBackAtOnce_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("brokerDown");
    QTest::addColumn<QString>("name");

    const QString valid = QStringLiteral("relaydtest.request");
    // No topic can carry it.
    const QString invalid = QStringLiteral("relaydtest/request");
    const QList<QPair<Request, const char *>> requests {
            {SendCommand, "command"}, {Publish, "publish"}, {Load, "load"}};
    for (const auto &request : requests) {
        QTest::addRow("%s, broker down", request.second) << int(request.first) << true << valid;
        QTest::addRow("%s, name the bus cannot take", request.second)
                << int(request.first) << false << invalid;
    }
}

void TestRelaydReconnect::failedRequestComesBackAtOnce()
{
    QFETCH(int, request);
    QFETCH(bool, brokerDown);
    QFETCH(QString, name);

    // Down: the port is closed, as when the broker is not running.
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    if (brokerDown)
        broker.stop();
    TestBusClient client(QStringLiteral("relaydtest-failing"));
    QSignalSpy commandFailed(&client, &bus::RelaydController::commandFailed);
    QSignalSpy publishFailed(&client, &bus::RelaydController::publishFailed);
    QSignalSpy loadFailed(&client, &bus::RelaydController::loadFailed);
    QVERIFY(client.start());
    if (!brokerDown)
        QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), BusWaitMs);

    // The failure names its request, so that the one who waits for it can tell.
    switch (Request(request)) {
    case SendCommand: {
        const RelaydCommand command = commandFor(name);
        Q_EMIT client.sendCommand(command);
        QTRY_COMPARE_WITH_TIMEOUT(commandFailed.size(), 1, BusWaitMs);
        QCOMPARE(commandFailed.at(0).at(0).value<RelaydCommand>().uid(), command.uid());
        break;
    }
    case Publish: {
        const RelaydObject object = makeObject(name, {{QStringLiteral("a"), 1}});
        Q_EMIT client.publish(object);
        QTRY_COMPARE_WITH_TIMEOUT(publishFailed.size(), 1, BusWaitMs);
        QCOMPARE(publishFailed.at(0).at(0).value<RelaydObject>().uid(), object.uid());
        break;
    }
    case Load:
        Q_EMIT client.loadObject(name);
        QTRY_COMPARE_WITH_TIMEOUT(loadFailed.size(), 1, BusWaitMs);
        QCOMPARE(loadFailed.at(0).at(0).toString(), name);
        // Never mistaken for an object the bus does not hold.
        QVERIFY(client.loaded.isEmpty());
        break;
    }
    QCOMPARE(commandFailed.size() + publishFailed.size() + loadFailed.size(), 1);
}

// A broker that hangs with the connection open: the load fails after its wait, and the log
// names the connection without the part of its client id that no other account may know.
void TestRelaydReconnect::loadOfAHungBrokerFailsAndNamesNoSecret()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    bus::RelaydQueryHandler handler(QStringLiteral("relaydtest-loader"));
    QVERIFY(handler.open());
    LogCapture log;
    broker.pause();
    RelaydObject object;
    QCOMPARE(handler.load(QStringLiteral("relaydtest.settings"), object, 300),
             bus::RelaydQueryHandler::LoadStatus::Failed);
    broker.resume();
    QVERIFY(log.contains(handler.logName() + QStringLiteral(" got no answer")));
    QVERIFY(!log.contains(handler.clientId()));
}

QTEST_GUILESS_MAIN(TestRelaydReconnect)
#include "tst_relaydreconnect.moc"
