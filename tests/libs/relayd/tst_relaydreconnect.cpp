#include "testbusclient.h"

#include "relayd/relaydmessage.h"
#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/sharedobjectsstorage.h"
#include "support/environmentoverride.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"
#include "support/recordingreceiver.h"

#include <QtTest>

#include <algorithm>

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

std::unique_ptr<RecordingReceiver> receiver(const QString &name, bool persistent)
{
    auto worker = std::make_unique<RecordingReceiver>(
            name,
            persistent ? bus::RelaydMsgWorker::PersistentSession : bus::RelaydMsgWorker::NoOptions);
    return worker->open() ? std::move(worker) : nullptr;
}

// What became of the commands a handler delivered.
struct Deliveries
{
    explicit Deliveries(bus::RelaydQueryHandler &handler)
    {
        QObject::connect(&handler, &bus::RelaydQueryHandler::commandDelivered, &handler,
                         [this](const QString &uid, bus::RelaydDelivery delivery) {
                             reports << qMakePair(uid, delivery);
                         });
    }
    // The receiver has subscribed once a command sent to it is taken.
    static bool probe(bus::RelaydQueryHandler &handler, RecordingReceiver &receiver)
    {
        const RelaydCommand command = commandFor(receiver.clientName());
        return handler.deliverCommand(command)
               && QTest::qWaitFor([&] { return receiver.hasTaken(command.uid()); }, 200);
    }

    QList<QPair<QString, bus::RelaydDelivery>> reports;
};

// A request of the query worker, as the controller passes it on.
enum Request { SendCommand, Publish, Load };

// Who sends a command: a program of the installation, an account the broker knows but
// keeps out of relayd/, or a program whose broker has gone.
enum Sender { ProgramSender, OutsiderSender, SenderWithoutBroker };

bool writeAccountFile(const QString &path, const QString &user, const QString &password)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           && file.write(QStringLiteral("user=%1\npassword=%2\n").arg(user, password).toUtf8()) > 0;
}

} // namespace

// Clients outliving their broker, and clients that start before it.
class TestRelaydReconnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void brokerRestartIsSurvived_data();
    void brokerRestartIsSurvived();
    void clientStartedBeforeTheBrokerJoinsLater();
    void deliveryIsWhatTheReceiverConfirms_data();
    void deliveryIsWhatTheReceiverConfirms();
    void lateBrokerIsWaitedFor_data();
    void lateBrokerIsWaitedFor();
    void receiverTakesACommandOnce();
    void arrivalOfAReceiverIsAnnounced();
    void persistentReceiverGetsWhatCameWhileItWasAway_data();
    void persistentReceiverGetsWhatCameWhileItWasAway();
    void failedRequestComesBackAtOnce_data();
    void failedRequestComesBackAtOnce();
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

void TestRelaydReconnect::deliveryIsWhatTheReceiverConfirms_data()
{
    QTest::addColumn<bool>("receiverListens");
    QTest::addColumn<int>("sender");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bus::RelaydDelivery>("delivery");

    QTest::newRow("receiver takes it")
            << true << int(ProgramSender) << true << bus::RelaydDelivery::Delivered;
    // Taken by the broker and dropped: nobody would ever get it.
    QTest::newRow("nobody listens")
            << false << int(ProgramSender) << true << bus::RelaydDelivery::NoReceiver;
    QTest::newRow("access list keeps the sender out")
            << true << int(OutsiderSender) << true << bus::RelaydDelivery::NotDelivered;
    QTest::newRow("broker gone") << true << int(SenderWithoutBroker) << false
                                 << bus::RelaydDelivery::NotDelivered;
}

void TestRelaydReconnect::deliveryIsWhatTheReceiverConfirms()
{
    QFETCH(bool, receiverListens);
    QFETCH(int, sender);
    QFETCH(bool, sent);
    QFETCH(bus::RelaydDelivery, delivery);

    const QString outsider = QStringLiteral("relaydtest-outsider");
    const QString outsiderPassword = QStringLiteral("outsider-secret");
    MosquittoBroker broker;
    broker.addOutsider(outsider, outsiderPassword);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QString name = QStringLiteral("relaydtest-printer");
    std::unique_ptr<RecordingReceiver> listening;
    if (receiverListens) {
        listening = receiver(name, false);
        QVERIFY(listening);
        bus::RelaydQueryHandler probe(QStringLiteral("relaydtest-probe"));
        QVERIFY(probe.open());
        QTRY_VERIFY_WITH_TIMEOUT(Deliveries::probe(probe, *listening), BusWaitMs);
    }

    QTemporaryDir accounts;
    EnvironmentOverride environment;
    if (sender == OutsiderSender) {
        const QString file = accounts.filePath(QStringLiteral("outsider.account"));
        QVERIFY(writeAccountFile(file, outsider, outsiderPassword));
        environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(file));
    }
    bus::RelaydQueryHandler handler(QStringLiteral("relaydtest-sender"));
    Deliveries deliveries(handler);
    QVERIFY(handler.open());
    if (sender == SenderWithoutBroker) {
        broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!handler.isOpen(), BusWaitMs);
    }
    const RelaydCommand command = commandFor(name);
    QCOMPARE(handler.deliverCommand(command), sent);
    if (!sent)
        return;
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.size(), 1, BusWaitMs);
    QCOMPARE(deliveries.reports.constFirst(), qMakePair(command.uid(), delivery));
    if (listening)
        QCOMPARE(listening->hasTaken(command.uid()), delivery == bus::RelaydDelivery::Delivered);
}

void TestRelaydReconnect::lateBrokerIsWaitedFor_data()
{
    QTest::addColumn<bool>("receiverConfirms");

    QTest::newRow("receiver confirms") << true;
    // It takes commands but never says so, as a program that hangs: the broker keeps what it
    // did not acknowledge, and the broker's word alone is no delivery.
    QTest::newRow("receiver says nothing") << false;
}

// A broker that hangs for longer than any wait of the sender's, its connections open: what
// was sent meanwhile is taken late, once, and counts once the receiver confirms it. Before,
// an acknowledgement later than 2 s counted as a loss, and the command went again as a new
// one.
void TestRelaydReconnect::lateBrokerIsWaitedFor()
{
    QFETCH(bool, receiverConfirms);

    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QString name = QStringLiteral("relaydtest-printer");
    const auto confirming = receiver(name, false);
    QVERIFY(confirming);
    bus::RelaydQueryHandler probe(QStringLiteral("relaydtest-probe"));
    QVERIFY(probe.open());
    QTRY_VERIFY_WITH_TIMEOUT(Deliveries::probe(probe, *confirming), BusWaitMs);
    bus::RelaydQueryHandler handler(QStringLiteral("relaydtest-sender"));
    Deliveries deliveries(handler);
    QVERIFY(handler.open());
    std::unique_ptr<bus::RelaydMessageReciever> silent;
    QStringList silentlyTaken;
    if (!receiverConfirms) {
        confirming->close();
        silent = std::make_unique<bus::RelaydMessageReciever>(name, true, QStringList());
        QObject::connect(silent.get(), &bus::RelaydMessageReciever::messageArrived, silent.get(),
                         [&silentlyTaken](const bus::RelaydMessage &message) {
                             RelaydCommand command;
                             if (message.readCommand(command))
                                 silentlyTaken << command.uid();
                         });
        QVERIFY(silent->open());
        QTRY_VERIFY_WITH_TIMEOUT(silent->isSubscribed(), BusWaitMs);
    }

    broker.pause();
    const RelaydCommand command = commandFor(name);
    QVERIFY(handler.deliverCommand(command));
    // Sat out on purpose: longer than the sender's own waits.
    QTest::qWait(3000);
    QVERIFY(deliveries.reports.isEmpty());
    broker.resume();

    if (receiverConfirms) {
        QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.size(), 1, BusWaitMs);
        QCOMPARE(deliveries.reports.constFirst(),
                 qMakePair(command.uid(), bus::RelaydDelivery::Delivered));
        QVERIFY(confirming->hasTaken(command.uid()));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(silentlyTaken, QStringList {command.uid()}, BusWaitMs);
    // Taken by the broker and routed, but not confirmed: no word until the connection
    // breaks, which loses whatever the broker kept.
    QTest::qWait(300);
    QVERIFY(deliveries.reports.isEmpty());
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.size(), 1, BusWaitMs);
    QCOMPARE(deliveries.reports.constFirst(),
             qMakePair(command.uid(), bus::RelaydDelivery::NotDelivered));
}

// What a receiver gets twice, because the broker gives it again what it had not
// acknowledged or the sender sends it again for want of a confirmation, it takes once and
// confirms each time.
void TestRelaydReconnect::receiverTakesACommandOnce()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QString name = QStringLiteral("relaydtest-printer");
    const auto printer = receiver(name, false);
    QVERIFY(printer);
    bus::RelaydQueryHandler probe(QStringLiteral("relaydtest-probe"));
    QVERIFY(probe.open());
    QTRY_VERIFY_WITH_TIMEOUT(Deliveries::probe(probe, *printer), BusWaitMs);
    bus::RelaydQueryHandler handler(QStringLiteral("relaydtest-sender"));
    Deliveries deliveries(handler);
    QVERIFY(handler.open());

    const RelaydCommand command = commandFor(name);
    for (int copy = 1; copy <= 3; ++copy) {
        QVERIFY(handler.deliverCommand(command));
        QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.size(), copy, BusWaitMs);
        QCOMPARE(deliveries.reports.constLast(),
                 qMakePair(command.uid(), bus::RelaydDelivery::Delivered));
    }
    QVERIFY(printer->hasTaken(command.uid()));
    // Another command is another uid.
    const RelaydCommand next = commandFor(name);
    QVERIFY(handler.deliverCommand(next));
    QTRY_VERIFY_WITH_TIMEOUT(printer->hasTaken(next.uid()), BusWaitMs);
}

void TestRelaydReconnect::arrivalOfAReceiverIsAnnounced()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    bus::RelaydMessageReciever watcher(QStringLiteral("relaydtest-watcher"), false, {});
    QSignalSpy arrivals(&watcher, &bus::RelaydMessageReciever::clientArrived);
    QVERIFY(watcher.open());
    QTRY_VERIFY_WITH_TIMEOUT(watcher.isSubscribed(), BusWaitMs);

    const QString name = QStringLiteral("relaydtest-printer");
    const auto printer = receiver(name, true);
    QVERIFY(printer);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals.count(), 1, BusWaitMs);
    QCOMPARE(arrivals.constFirst().constFirst().toString(), name);
    // Once it arrived, a command to it is taken: it had subscribed before it announced itself.
    bus::RelaydQueryHandler sender(QStringLiteral("relaydtest-sender"));
    Deliveries deliveries(sender);
    QVERIFY(sender.open());
    const RelaydCommand command = commandFor(name);
    QVERIFY(sender.deliverCommand(command));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.size(), 1, BusWaitMs);
    QCOMPARE(deliveries.reports.constFirst(),
             qMakePair(command.uid(), bus::RelaydDelivery::Delivered));

    // Back after the broker's restart: announced again.
    broker.stop();
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(arrivals.count() >= 2, BusWaitMs);
    QCOMPARE(arrivals.constLast().constFirst().toString(), name);
}

void TestRelaydReconnect::persistentReceiverGetsWhatCameWhileItWasAway_data()
{
    QTest::addColumn<bool>("persistent");
    QTest::addColumn<bool>("brokerRestarts");
    QTest::newRow("persistent, receiver away") << true << false;
    QTest::newRow("persistent, broker restarted meanwhile") << true << true;
    QTest::newRow("clean session, receiver away") << false << false;
}

void TestRelaydReconnect::persistentReceiverGetsWhatCameWhileItWasAway()
{
    QFETCH(bool, persistent);
    QFETCH(bool, brokerRestarts);
    const QString name = QStringLiteral("relaydtest-printer");
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QString firstId;
    {
        const auto first = receiver(name, persistent);
        QVERIFY(first);
        firstId = first->clientId();
        // Once a command has come, the broker holds the subscription.
        bus::RelaydQueryHandler sender(QStringLiteral("relaydtest-sender"));
        QVERIFY(sender.open());
        QTRY_VERIFY_WITH_TIMEOUT(Deliveries::probe(sender, *first), BusWaitMs);
    }
    if (brokerRestarts) {
        broker.stop();
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    }
    bus::RelaydQueryHandler sender(QStringLiteral("relaydtest-sender"));
    Deliveries deliveries(sender);
    QVERIFY(sender.open());
    const RelaydCommand sent = commandFor(name);
    QVERIFY(sender.deliverCommand(sent));
    if (!persistent) {
        // Dropped for a receiver without a session.
        QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.size(), 1, BusWaitMs);
        QCOMPARE(deliveries.reports.constFirst(),
                 qMakePair(sent.uid(), bus::RelaydDelivery::NoReceiver));
        return;
    }
    // Kept for the session of a receiver that is away: nothing to report until it takes it.
    QTest::qWait(300);
    QVERIFY(deliveries.reports.isEmpty());

    const auto back = receiver(name, persistent);
    QVERIFY(back);
    // Stable, so that the broker finds the session again after a restart of the program,
    // and not to be guessed from the client's name, so that no other account takes it.
    QCOMPARE(back->clientId(), firstId);
    QVERIFY(firstId.startsWith(name + QStringLiteral(".msg.")));
    QTRY_VERIFY_WITH_TIMEOUT(back->hasTaken(sent.uid()), BusWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.reports.size(), 1, BusWaitMs);
    QCOMPARE(deliveries.reports.constFirst(),
             qMakePair(sent.uid(), bus::RelaydDelivery::Delivered));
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

QTEST_GUILESS_MAIN(TestRelaydReconnect)
#include "tst_relaydreconnect.moc"
