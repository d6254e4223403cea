// What becomes of a command sent to a receiver: the broker's word on each copy, the
// receiver's confirmation once it has done the command, and what the bus says of a
// receiver that is there, away with its session, or gone.

#include "relayd/relaydmessage.h"
#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydpresence.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydtopic.h"
#include "support/baremqttclient.h"
#include "support/busreceiverprocess.h"
#include "support/environmentoverride.h"
#include "support/mosquittobroker.h"
#include "support/recordingreceiver.h"

#include <QtTest>

#include <csignal>

using bus::RelaydCommand;
using bus::RelaydDelivery;
using State = bus::RelaydPresence::State;

Q_DECLARE_METATYPE(QList<bus::RelaydDelivery>)
Q_DECLARE_METATYPE(bus::RelaydPresence::State)

namespace {

constexpr int BusWaitMs = 20000;
// Long enough for a confirmation that was to come to have come.
constexpr int QuietMs = 300;
const QString Sender = QStringLiteral("relaydtest-sender");
const QString Printer = QStringLiteral("relaydtest-printer");

RelaydCommand commandFor(const QString &receiver)
{
    RelaydCommand command;
    command.setName(QStringLiteral("print"));
    command.setSender(Sender);
    command.setReciever(receiver);
    command.setDateTime(QDateTime::currentDateTime());
    command.genUid();
    return command;
}

std::unique_ptr<RecordingReceiver> receiver(bus::RelaydMsgWorker::Options options)
{
    auto worker = std::make_unique<RecordingReceiver>(Printer, options);
    return worker->open() ? std::move(worker) : nullptr;
}

// What became of the commands a handler delivered, copy by copy.
struct Deliveries
{
    explicit Deliveries(bus::RelaydQueryHandler &handler)
    {
        QObject::connect(&handler, &bus::RelaydQueryHandler::commandDelivered, &handler,
                         [this](const QString &uid, quint64 copy, RelaydDelivery delivery) {
                             reports << Report {uid, copy, delivery};
                         });
    }
    // The receiver has subscribed once a command sent to it is taken.
    static bool probe(bus::RelaydQueryHandler &handler, RecordingReceiver &receiver)
    {
        const RelaydCommand command = commandFor(receiver.clientName());
        return handler.deliverCommand(command, 1, false)
               && QTest::qWaitFor([&] { return receiver.hasTaken(command.uid()); }, 200);
    }
    QList<RelaydDelivery> of(const QString &uid) const
    {
        QList<RelaydDelivery> deliveries;
        for (const Report &report : reports) {
            if (report.uid == uid)
                deliveries << report.delivery;
        }
        return deliveries;
    }

    struct Report
    {
        QString uid;
        quint64 copy;
        RelaydDelivery delivery;
    };
    QList<Report> reports;
};

// A sender on the bus, and a receiver it has reached once.
struct Rig
{
    bool start(bus::RelaydMsgWorker::Options options)
    {
        if (!broker.start())
            return false;
        printer = receiver(options);
        // Made once the broker is there: a connection takes its address when it is made.
        handler = std::make_unique<bus::RelaydQueryHandler>(Sender);
        deliveries = std::make_unique<Deliveries>(*handler);
        const bool reached
                = printer && handler->open()
                  && QTest::qWaitFor([this] { return Deliveries::probe(*handler, *printer); },
                                     BusWaitMs);
        deliveries->reports.clear();
        return reached;
    }

    MosquittoBroker broker;
    std::unique_ptr<RecordingReceiver> printer;
    std::unique_ptr<bus::RelaydQueryHandler> handler;
    std::unique_ptr<Deliveries> deliveries;
};

// What the bus says of the receiver, as a client that watches it hears it.
struct Watcher
{
    bool open()
    {
        return reciever.open()
               && QTest::qWaitFor([this] { return reciever.isSubscribed(); }, BusWaitMs);
    }
    static State printer() { return bus::RelaydPresence::stateOf(Printer); }

    bus::RelaydMessageReciever reciever {QStringLiteral("relaydtest-watcher"), false, {}};
};

} // namespace

class TestRelaydDelivery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void everyCopyHasItsWord_data();
    void everyCopyHasItsWord();
    void lateBrokerIsWaitedFor_data();
    void lateBrokerIsWaitedFor();
    void confirmationComesOnceTheCommandIsDone_data();
    void confirmationComesOnceTheCommandIsDone();
    void onlyTheReceiverConfirms();
    void arrivalOfAReceiverIsAnnounced();
    void presenceSaysWhetherAReceiverConfirms_data();
    void presenceSaysWhetherAReceiverConfirms();
    void receiverThatConfirmsKeepsItsSessionOnlyWhenItBreaksOff_data();
    void receiverThatConfirmsKeepsItsSessionOnlyWhenItBreaksOff();
    void persistentReceiverGetsWhatCameWhileItWasAway_data();
    void persistentReceiverGetsWhatCameWhileItWasAway();
};

void TestRelaydDelivery::initTestCase()
{
    qRegisterMetaType<QList<RelaydDelivery>>();
}

// Who receives the command.
enum Listening { Nobody, ReceiverConfirmingNothing, ReceiverThatConfirms };
// Who sends it: a program of the installation, an account the broker knows but keeps out
// of relayd/, or a program whose broker has gone.
enum Sending { ProgramSender, OutsiderSender, SenderWithoutBroker };

void TestRelaydDelivery::everyCopyHasItsWord_data()
{
    QTest::addColumn<int>("listening");
    QTest::addColumn<int>("sending");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QList<RelaydDelivery>>("deliveries");

    const QList<RelaydDelivery> routed {RelaydDelivery::Routed};
    QTest::newRow("receiver that confirms, asked")
            << int(ReceiverThatConfirms) << int(ProgramSender) << true
            << QList<RelaydDelivery> {RelaydDelivery::Routed, RelaydDelivery::Confirmed};
    QTest::newRow("receiver that confirms, not asked")
            << int(ReceiverThatConfirms) << int(ProgramSender) << false << routed;
    // As the fiscal core's receiver: asked by anyone, it confirms nothing in anyone's name.
    QTest::newRow("receiver that confirms nothing, asked")
            << int(ReceiverConfirmingNothing) << int(ProgramSender) << true << routed;
    // Taken by the broker and dropped: nobody would ever get it.
    QTest::newRow("nobody listens") << int(Nobody) << int(ProgramSender) << true
                                    << QList<RelaydDelivery> {RelaydDelivery::NoReceiver};
    QTest::newRow("access list keeps the sender out")
            << int(ReceiverThatConfirms) << int(OutsiderSender) << true
            << QList<RelaydDelivery> {RelaydDelivery::NotDelivered};
    QTest::newRow("broker gone") << int(ReceiverThatConfirms) << int(SenderWithoutBroker) << true
                                 << QList<RelaydDelivery>();
}

void TestRelaydDelivery::everyCopyHasItsWord()
{
    QFETCH(int, listening);
    QFETCH(int, sending);
    QFETCH(bool, asked);
    QFETCH(QList<RelaydDelivery>, deliveries);

    const QString outsider = QStringLiteral("relaydtest-outsider");
    const QString outsiderPassword = QStringLiteral("outsider-secret");
    MosquittoBroker broker;
    broker.addOutsider(outsider, outsiderPassword);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    std::unique_ptr<RecordingReceiver> printer;
    if (listening != Nobody) {
        printer = receiver(listening == ReceiverThatConfirms
                                   ? bus::RelaydMsgWorker::ConfirmsCommands
                                   : bus::RelaydMsgWorker::ProcessCommands);
        QVERIFY(printer);
        bus::RelaydQueryHandler probe(QStringLiteral("relaydtest-probe"));
        QVERIFY(probe.open());
        QTRY_VERIFY_WITH_TIMEOUT(Deliveries::probe(probe, *printer), BusWaitMs);
    }
    // Every confirmation on the bus, whoever it is for.
    BareMqttClient confirmations(broker.accountFile());
    QCOMPARE(confirmations.connect(QStringLiteral("relaydtest-confirmations")), 0);
    QVERIFY(confirmations.subscribe(QStringLiteral("relayd/ack/#")));
    QVERIFY(confirmations.sync());

    QTemporaryDir accounts;
    EnvironmentOverride environment;
    if (sending == OutsiderSender) {
        const QString file = accounts.filePath(QStringLiteral("outsider.account"));
        QFile account(file);
        QVERIFY(account.open(QIODevice::WriteOnly));
        QVERIFY(account.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        account.write(
                QStringLiteral("user=%1\npassword=%2\n").arg(outsider, outsiderPassword).toUtf8());
        account.close();
        environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(file));
    }
    bus::RelaydQueryHandler handler(Sender);
    Deliveries reports(handler);
    QVERIFY(handler.open());
    if (sending == SenderWithoutBroker) {
        broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!handler.isOpen(), BusWaitMs);
    }
    const RelaydCommand command = commandFor(Printer);
    QCOMPARE(handler.deliverCommand(command, 7, asked), !deliveries.isEmpty());
    if (deliveries.isEmpty())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(reports.of(command.uid()), deliveries, BusWaitMs);
    const bool taken = deliveries.first() == RelaydDelivery::Routed;
    if (printer)
        QTRY_COMPARE_WITH_TIMEOUT(printer->hasTaken(command.uid()), taken, BusWaitMs);
    QTest::qWait(QuietMs);
    QCOMPARE(reports.of(command.uid()), deliveries);
    for (const auto &report : qAsConst(reports.reports))
        QCOMPARE(report.copy, quint64(7));
    const bool confirmed = deliveries.contains(RelaydDelivery::Confirmed);
    QCOMPARE(confirmations.topicsSeen().filter(QStringLiteral("relayd/ack/")),
             confirmed ? QStringList {bus::RelaydTopic::ack(Sender, Printer)} : QStringList());
}

void TestRelaydDelivery::lateBrokerIsWaitedFor_data()
{
    QTest::addColumn<bool>("receiverConfirms");

    QTest::newRow("receiver confirms") << true;
    // It takes commands but never says so, as a program that hangs: the broker keeps what it
    // did not acknowledge, and the broker's word alone is no confirmation.
    QTest::newRow("receiver says nothing") << false;
}

// A broker that hangs for longer than any wait of the sender's, its connections open: what
// was sent meanwhile is taken late, once, and confirmed once the receiver has done it.
// Before, an acknowledgement later than 2 s counted as a loss, and the command went again as
// a new one.
void TestRelaydDelivery::lateBrokerIsWaitedFor()
{
    QFETCH(bool, receiverConfirms);

    Rig rig;
    QVERIFY2(rig.start(bus::RelaydMsgWorker::ConfirmsCommands),
             qPrintable(rig.broker.errorString()));
    std::unique_ptr<bus::RelaydMessageReciever> silent;
    QStringList silentlyTaken;
    if (!receiverConfirms) {
        rig.printer->close();
        silent = std::make_unique<bus::RelaydMessageReciever>(Printer, true, QStringList());
        QObject::connect(silent.get(), &bus::RelaydMessageReciever::messageArrived, silent.get(),
                         [&silentlyTaken](const bus::RelaydMessage &message) {
                             RelaydCommand command;
                             if (message.readCommand(command))
                                 silentlyTaken << command.uid();
                         });
        QVERIFY(silent->open());
        QTRY_VERIFY_WITH_TIMEOUT(silent->isSubscribed(), BusWaitMs);
    }

    rig.broker.pause();
    const RelaydCommand command = commandFor(Printer);
    QVERIFY(rig.handler->deliverCommand(command, 1, true));
    // Sat out on purpose: longer than the sender's own waits.
    QTest::qWait(3000);
    QVERIFY(rig.deliveries->reports.isEmpty());
    rig.broker.resume();

    if (receiverConfirms) {
        QTRY_COMPARE_WITH_TIMEOUT(
                rig.deliveries->of(command.uid()),
                (QList<RelaydDelivery> {RelaydDelivery::Routed, RelaydDelivery::Confirmed}),
                BusWaitMs);
        QVERIFY(rig.printer->hasTaken(command.uid()));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(silentlyTaken, QStringList {command.uid()}, BusWaitMs);
    // Routed, but not confirmed: no more word until the connection breaks, which loses any
    // confirmation that came meanwhile.
    QTest::qWait(QuietMs);
    QCOMPARE(rig.deliveries->of(command.uid()), QList<RelaydDelivery> {RelaydDelivery::Routed});
    rig.broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(
            rig.deliveries->of(command.uid()),
            (QList<RelaydDelivery> {RelaydDelivery::Routed, RelaydDelivery::NotDelivered}),
            BusWaitMs);
}

void TestRelaydDelivery::confirmationComesOnceTheCommandIsDone_data()
{
    QTest::addColumn<bool>("firstTryFails");

    QTest::newRow("done") << false;
    // A receipt whose printer could not print it: it is printed when it comes again.
    QTest::newRow("failed, then done") << true;
}

// A receiver confirms a command when it has done it, not when it was handed it; copies that
// come meanwhile are neither taken again nor confirmed, and a copy of one it has done is
// confirmed again without being done again.
void TestRelaydDelivery::confirmationComesOnceTheCommandIsDone()
{
    QFETCH(bool, firstTryFails);

    Rig rig;
    QVERIFY2(rig.start(bus::RelaydMsgWorker::ConfirmsCommands),
             qPrintable(rig.broker.errorString()));
    rig.printer->holdsCommands = true;
    const RelaydCommand command = commandFor(Printer);
    const auto takings = [&rig, &command] {
        return std::count_if(
                rig.printer->commands.cbegin(), rig.printer->commands.cend(),
                [&command](const RelaydCommand &taken) { return taken.uid() == command.uid(); });
    };
    const auto confirmed = [&rig, &command] {
        return rig.deliveries->of(command.uid()).count(RelaydDelivery::Confirmed);
    };
    QVERIFY(rig.handler->deliverCommand(command, 1, true));
    QTRY_COMPARE_WITH_TIMEOUT(takings(), 1, BusWaitMs);
    QVERIFY(rig.handler->deliverCommand(command, 2, true));
    QTRY_COMPARE_WITH_TIMEOUT(rig.deliveries->of(command.uid()).count(RelaydDelivery::Routed), 2,
                              BusWaitMs);
    QTest::qWait(QuietMs);
    QCOMPARE(takings(), 1);
    QCOMPARE(confirmed(), 0);

    int expectedTakings = 1;
    if (firstTryFails) {
        rig.printer->fail(command.uid());
        QTest::qWait(QuietMs);
        QCOMPARE(confirmed(), 0);
        QVERIFY(rig.handler->deliverCommand(command, 3, true));
        expectedTakings = 2;
        QTRY_COMPARE_WITH_TIMEOUT(takings(), expectedTakings, BusWaitMs);
    }
    rig.printer->finish(command.uid());
    QTRY_COMPARE_WITH_TIMEOUT(confirmed(), 1, BusWaitMs);

    // Its confirmation did not reach the sender, say: the next copy is confirmed, not done.
    QVERIFY(rig.handler->deliverCommand(command, 9, true));
    QTRY_COMPARE_WITH_TIMEOUT(confirmed(), 2, BusWaitMs);
    QCOMPARE(rig.deliveries->reports.constLast().copy, quint64(9));
    QCOMPARE(takings(), expectedTakings);
}

// Only the receiver a command went to confirms it, under its own name: a receiver that does
// not confirm says nothing whatever a command asks, and a confirmation under another name, or
// in the form before receivers named themselves, counts for nothing.
void TestRelaydDelivery::onlyTheReceiverConfirms()
{
    Rig rig;
    QVERIFY2(rig.start(bus::RelaydMsgWorker::ConfirmsCommands),
             qPrintable(rig.broker.errorString()));
    rig.printer->holdsCommands = true;
    const QString core = QStringLiteral("relaydtest-core");
    RecordingReceiver fiscalCore(core);
    QVERIFY(fiscalCore.open());
    BareMqttClient anyone(rig.broker.accountFile());
    QCOMPARE(anyone.connect(QStringLiteral("relaydtest-anyone")), 0);
    QVERIFY(anyone.subscribe(QStringLiteral("relayd/ack/#")));
    QTRY_VERIFY_WITH_TIMEOUT(fiscalCore.isSubscribed(), BusWaitMs);

    // The printer's command, sent to the fiscal core by anyone, in the printer's name.
    const RelaydCommand receipt = commandFor(Printer);
    RelaydCommand forged = receipt;
    forged.setReciever(core);
    forged.setSender(Sender);
    forged.setNeedAck(true);
    QCOMPARE(anyone.publish(bus::RelaydTopic::command(core), forged.toJson()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(fiscalCore.hasTaken(receipt.uid()), BusWaitMs);

    QVERIFY(rig.handler->deliverCommand(receipt, 1, true));
    QTRY_VERIFY_WITH_TIMEOUT(rig.printer->hasTaken(receipt.uid()), BusWaitMs);
    const QByteArray uid = receipt.uid().toUtf8();
    QCOMPARE(anyone.publish(bus::RelaydTopic::ack(Sender, core), uid), 0);
    QCOMPARE(anyone.publish(QStringLiteral("relayd/ack/") + Sender, uid), 0);
    QVERIFY(anyone.sync());
    QTest::qWait(QuietMs);
    QVERIFY(!rig.deliveries->of(receipt.uid()).contains(RelaydDelivery::Confirmed));
    QCOMPARE(anyone.topicsSeen().filter(QStringLiteral("relayd/ack/")),
             (QStringList {bus::RelaydTopic::ack(Sender, core),
                           QStringLiteral("relayd/ack/") + Sender}));

    rig.printer->finish(receipt.uid());
    QTRY_VERIFY_WITH_TIMEOUT(rig.deliveries->of(receipt.uid()).contains(RelaydDelivery::Confirmed),
                             BusWaitMs);
}

void TestRelaydDelivery::arrivalOfAReceiverIsAnnounced()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    Watcher watcher;
    QSignalSpy arrivals(&watcher.reciever, &bus::RelaydMessageReciever::clientArrived);
    QVERIFY(watcher.open());

    const auto printer = receiver(bus::RelaydMsgWorker::PersistentSession);
    QVERIFY(printer);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals.count(), 1, BusWaitMs);
    QCOMPARE(arrivals.constFirst().constFirst().toString(), Printer);
    // Once it arrived, a command to it is taken: it had subscribed before it announced itself.
    bus::RelaydQueryHandler sender(Sender);
    Deliveries deliveries(sender);
    QVERIFY(sender.open());
    const RelaydCommand command = commandFor(Printer);
    QVERIFY(sender.deliverCommand(command, 1, false));
    QTRY_VERIFY_WITH_TIMEOUT(printer->hasTaken(command.uid()), BusWaitMs);

    // Back after the broker's restart: announced again.
    broker.stop();
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(arrivals.count() >= 2, BusWaitMs);
    QCOMPARE(arrivals.constLast().constFirst().toString(), Printer);
}

void TestRelaydDelivery::presenceSaysWhetherAReceiverConfirms_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<State>("state");

    QTest::newRow("confirms nothing")
            << int(bus::RelaydMsgWorker::ProcessCommands) << State::Present;
    QTest::newRow("confirms") << int(bus::RelaydMsgWorker::ConfirmsCommands) << State::Confirming;
    QTest::newRow("confirms, with a session")
            << int(bus::RelaydMsgWorker::ConfirmsCommands | bus::RelaydMsgWorker::PersistentSession)
            << State::Confirming;
}

void TestRelaydDelivery::presenceSaysWhetherAReceiverConfirms()
{
    QFETCH(int, options);
    QFETCH(State, state);

    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    Watcher watcher;
    QVERIFY(watcher.open());
    QCOMPARE(Watcher::printer(), State::Absent);
    {
        const auto printer = receiver(bus::RelaydMsgWorker::Options(options));
        QVERIFY(printer);
        QTRY_COMPARE_WITH_TIMEOUT(Watcher::printer(), state, BusWaitMs);
        // A watcher that comes later finds the same.
        Watcher later;
        QVERIFY(later.open());
        QCOMPARE(Watcher::printer(), state);
    }
    // Gone in order.
    QTRY_COMPARE_WITH_TIMEOUT(Watcher::printer(), State::Absent, BusWaitMs);
}

void TestRelaydDelivery::receiverThatConfirmsKeepsItsSessionOnlyWhenItBreaksOff_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<State>("state");
    QTest::addColumn<RelaydDelivery>("delivery");

    // A crash: the broker keeps its session, and what is sent to it, till it is back.
    QTest::newRow("killed") << int(SIGKILL) << State::AwayConfirming << RelaydDelivery::Routed;
    // Stopped in order: whoever waits for its confirmations keeps what it sends meanwhile,
    // and a session left behind would take commands for a receiver that may not come back.
    QTest::newRow("stopped") << int(SIGTERM) << State::Absent << RelaydDelivery::NoReceiver;
}

void TestRelaydDelivery::receiverThatConfirmsKeepsItsSessionOnlyWhenItBreaksOff()
{
    QFETCH(int, signal);
    QFETCH(State, state);
    QFETCH(RelaydDelivery, delivery);

    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    Watcher watcher;
    QVERIFY(watcher.open());
    const QStringList options {QStringLiteral("--confirms"), QStringLiteral("--persistent")};
    BusReceiverProcess printer;
    QVERIFY(printer.start(Printer, options));
    QTRY_COMPARE_WITH_TIMEOUT(Watcher::printer(), State::Confirming, BusWaitMs);
    printer.signal(signal);
    QTRY_COMPARE_WITH_TIMEOUT(Watcher::printer(), state, BusWaitMs);
    QVERIFY(bus::RelaydPresence::isAbsent(Printer));

    bus::RelaydQueryHandler sender(Sender);
    Deliveries deliveries(sender);
    QVERIFY(sender.open());
    const RelaydCommand command = commandFor(Printer);
    QVERIFY(sender.deliverCommand(command, 1, true));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.of(command.uid()), QList<RelaydDelivery> {delivery},
                              BusWaitMs);

    BusReceiverProcess back;
    QVERIFY(back.start(Printer, options));
    QTRY_COMPARE_WITH_TIMEOUT(Watcher::printer(), State::Confirming, BusWaitMs);
    if (delivery == RelaydDelivery::Routed) {
        QTRY_VERIFY_WITH_TIMEOUT(back.hasTaken(command.uid()), BusWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(deliveries.of(command.uid()).contains(RelaydDelivery::Confirmed),
                                 BusWaitMs);
    } else {
        QTest::qWait(QuietMs);
        QVERIFY(!back.hasTaken(command.uid()));
    }
    back.signal(SIGTERM);
}

void TestRelaydDelivery::persistentReceiverGetsWhatCameWhileItWasAway_data()
{
    QTest::addColumn<bool>("persistent");
    QTest::addColumn<bool>("brokerRestarts");
    QTest::newRow("persistent, receiver away") << true << false;
    QTest::newRow("persistent, broker restarted meanwhile") << true << true;
    QTest::newRow("clean session, receiver away") << false << false;
}

// A receiver that confirms nothing keeps its session when it leaves, whatever the way.
void TestRelaydDelivery::persistentReceiverGetsWhatCameWhileItWasAway()
{
    QFETCH(bool, persistent);
    QFETCH(bool, brokerRestarts);
    const bus::RelaydMsgWorker::Options options = persistent
                                                          ? bus::RelaydMsgWorker::PersistentSession
                                                          : bus::RelaydMsgWorker::NoOptions;
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QString firstId;
    {
        const auto first = receiver(options);
        QVERIFY(first);
        firstId = first->clientId();
        // Once a command has come, the broker holds the subscription.
        bus::RelaydQueryHandler sender(Sender);
        QVERIFY(sender.open());
        QTRY_VERIFY_WITH_TIMEOUT(Deliveries::probe(sender, *first), BusWaitMs);
    }
    if (brokerRestarts) {
        broker.stop();
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    }
    bus::RelaydQueryHandler sender(Sender);
    Deliveries deliveries(sender);
    QVERIFY(sender.open());
    const RelaydCommand sent = commandFor(Printer);
    QVERIFY(sender.deliverCommand(sent, 1, false));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.of(sent.uid()),
                              QList<RelaydDelivery> {persistent ? RelaydDelivery::Routed
                                                                : RelaydDelivery::NoReceiver},
                              BusWaitMs);
    if (!persistent)
        return;

    const auto back = receiver(options);
    QVERIFY(back);
    // Stable, so that the broker finds the session again after a restart of the program,
    // and not to be guessed from the client's name, so that no other account takes it.
    QCOMPARE(back->clientId(), firstId);
    QVERIFY(firstId.startsWith(Printer + QStringLiteral(".msg.")));
    QTRY_VERIFY_WITH_TIMEOUT(back->hasTaken(sent.uid()), BusWaitMs);
}

QTEST_GUILESS_MAIN(TestRelaydDelivery)
#include "tst_relayddelivery.moc"
