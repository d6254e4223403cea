// The receipts with the real kovar and the print services a shop may run: one that says
// nothing of confirmations and only takes print commands, as a print service of another
// make does, and the stand-in, which confirms each receipt once it has printed it, failing
// or dying before it printed, and handed thousands of other commands meanwhile. Every
// receipt is printed once, in order, and nothing that is sent to kovar counts as printed.

#include "kovarroad.h"
#include "printserviceprocess.h"
#include "registerclient.h"
#include "roadsale.h"

#include "support/baremqttclient.h"
#include "support/receipttext.h"

#include "relayd/relaydcommand.h"
#include "relayd/relaydtopic.h"
#include "settings/frportsettings.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <csignal>

namespace {

constexpr int RoadWaitMs = 60000;
// Longer than kovar waits for a print service's confirmation before it sends again.
constexpr int PastTheResendMs = 65000;

QString printService()
{
    return frprint::PrintServiceSettings::SERVICE_BUSNAME;
}

// The print commands a bare client took, in the order they came.
QList<bus::RelaydCommand> printCommands(const BareMqttClient &client)
{
    QList<bus::RelaydCommand> commands;
    for (const BareMqttClient::Message &message : client.messages()) {
        bus::RelaydCommand command;
        if (message.topic == bus::RelaydTopic::command(printService())
            && bus::RelaydCommand::fromJson(message.payload, command)
            && command.name() == QLatin1String("print"))
            commands << command;
    }
    return commands;
}

QStringList textsOf(const QList<bus::RelaydCommand> &commands)
{
    QStringList texts;
    for (const bus::RelaydCommand &command : commands) {
        frprint::TextPrinterDocument document;
        document.setMap(command.params());
        texts << receiptText(document);
    }
    return texts;
}

// The session id of the one registered check kovar keeps on disk.
QString owedSessionId(const KovarRoad &road)
{
    const QStringList pending = road.pendingChecks();
    if (pending.size() != 1)
        return QString();
    QFile file(road.profile() + QStringLiteral("/TELVO/checks/pending/") + pending.constFirst());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("sessionId"))
            .toString();
}

} // namespace

class TestE2ePrintService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printServiceThatConfirmsNothingPrintsEachReceiptOnce();
    void printServiceThatFailsOrDiesBeforePrintingPrintsWhenBack_data();
    void printServiceThatFailsOrDiesBeforePrintingPrintsWhenBack();
    void noWordSentToKovarCountsAsPrinted();
    void receiptOwedThroughThousandsOfOtherCommandsIsPrintedOnce();

private:
    // Bus, server and kovar up with the receipt-image printer, so that a sale asks nothing
    // of the print service; the stand-in in this process off the bus, in order; the client
    // pointed at kovar.
    bool startRoad(KovarRoad &road);
};

bool TestE2ePrintService::startRoad(KovarRoad &road)
{
    if (!road.startBus() || !road.startServer() || !road.publishSettings()
        || !road.useImagePrinter() || !road.startKovar())
        return false;
    road.printService->stop();
    FrPortSettings().setTcpPort(road.kovarPort());
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    return true;
}

// A print service that takes print commands and says nothing, as one of another make: each
// receipt once, in order, under its check's session id, within seconds, and none again after
// kovar's wait for a confirmation; "print last check" prints the last one again. Before,
// it got the first receipt every minute and no other.
void TestE2ePrintService::printServiceThatConfirmsNothingPrintsEachReceiptOnce()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    BareMqttClient shopPrinter(road.broker.accountFile());
    QCOMPARE(shopPrinter.connect(QStringLiteral("shop-printer"), true), 0);
    QVERIFY(shopPrinter.subscribe(bus::RelaydTopic::command(printService())));
    QVERIFY(shopPrinter.sync());

    const QStringList buyers = buyersNamed(QStringLiteral("plain"), 5);
    sellToEach(buyers);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(printCommands(shopPrinter).size(), buyers.size(), RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    printedOnceInOrder(road.server, buyers, textsOf(printCommands(shopPrinter)));
    QStringList uids;
    for (const bus::RelaydCommand &command : printCommands(shopPrinter))
        uids << command.uid();
    QCOMPARE(uids, sessionIdsOf(road.server));

    // Sat out on purpose.
    QTest::qWait(PastTheResendMs);
    QCOMPARE(printCommands(shopPrinter).size(), buyers.size());

    RegisterClient client;
    QVERIFY(client.connect());
    QCOMPARE(client.code(client.controller().sendPrintLastCheckCommand().tid()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(printCommands(shopPrinter).size(), buyers.size() + 1, RoadWaitMs);
    const QList<bus::RelaydCommand> printed = printCommands(shopPrinter);
    frprint::TextPrinterDocument copy;
    copy.setMap(printed.constLast().params());
    frprint::TextPrinterDocument last;
    last.setMap(printed.at(buyers.size() - 1).params());
    QVERIFY(isCopyOf(copy, last));
}

void TestE2ePrintService::printServiceThatFailsOrDiesBeforePrintingPrintsWhenBack_data()
{
    QTest::addColumn<bool>("dies");

    // Its printer could not print the receipt: it does not confirm it.
    QTest::newRow("print failed") << false;
    // It had the receipt in hand and died.
    QTest::newRow("killed before it printed") << true;
}

void TestE2ePrintService::printServiceThatFailsOrDiesBeforePrintingPrintsWhenBack()
{
    QFETCH(bool, dies);

    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    PrintServiceProcess printer;
    QVERIFY(printer.start());
    const QString folder = printer.folder();
    const QString away = folder + QStringLiteral(".away");
    if (dies) {
        printer.signal(SIGSTOP);
    } else {
        // A file in the folder's place: no receipt can be written.
        QVERIFY(QDir().rename(folder, away));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString buyer = QStringLiteral("unlucky@example.com");
    sellOnce(buyer);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.server.registeredChecks().size(), 1, RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.kovarLog().contains(QStringLiteral("goes to the print service")),
                             RoadWaitMs);
    // Long enough for the print service to have failed, or to have the receipt in hand.
    QTest::qWait(1000);
    QCOMPARE(road.registeredPendingChecks(), 1);
    if (dies) {
        printer.signal(SIGKILL);
    } else {
        printer.signal(SIGTERM);
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(away, folder));
    }

    QVERIFY(printer.start());
    QTRY_COMPARE_WITH_TIMEOUT(printer.receipts().size(), 1, RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    printedOnceInOrder(road.server, {buyer}, printer.receipts());
    QTest::qWait(1000);
    QCOMPARE(printer.receipts().size(), 1);
}

// Whatever is sent to kovar, and whoever says it is the print service there, a receipt
// the print service has not confirmed stays owed. Before, a command to kovar asking for a
// confirmation, under the print service's sender and a receipt's id, made kovar confirm it
// to itself, and the receipt of a hung print service counted as printed.
void TestE2ePrintService::noWordSentToKovarCountsAsPrinted()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    PrintServiceProcess printer;
    QVERIFY(printer.start());
    printer.signal(SIGSTOP);
    const QString buyer = QStringLiteral("forged@example.com");
    sellOnce(buyer);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.registeredPendingChecks(), 1, RoadWaitMs);
    const QString sessionId = owedSessionId(road);
    QVERIFY(!sessionId.isEmpty());

    BareMqttClient forger(road.broker.accountFile());
    QCOMPARE(forger.connect(QStringLiteral("forger")), 0);
    const QString kovar = QStringLiteral("zunder");
    for (const QString &sender : {kovar, printService()}) {
        bus::RelaydCommand command;
        command.setName(QStringLiteral("print"));
        command.setSender(sender);
        command.setReciever(kovar);
        command.setUid(sessionId);
        command.setDateTime(QDateTime::currentDateTime());
        command.setNeedAck(true);
        QCOMPARE(forger.publish(bus::RelaydTopic::command(kovar), command.toJson()), 0);
    }
    // Confirmations in kovar's own name, and in the form before receivers named themselves.
    forger.publish(bus::RelaydTopic::ack(kovar, kovar), sessionId.toUtf8());
    forger.publish(QStringLiteral("relayd/ack/") + kovar, sessionId.toUtf8());
    QVERIFY(forger.sync());
    // Long enough for kovar to have taken them.
    QTest::qWait(2000);
    QCOMPARE(road.registeredPendingChecks(), 1);

    printer.signal(SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(printer.receipts().size(), 1, RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    printedOnceInOrder(road.server, {buyer}, printer.receipts());
}

// The print service away with its session while kovar owes it a receipt and thousands of
// text lines come for it: back, it takes them all, and kovar's copy of the receipt is
// confirmed, not printed again. Before, the print service forgot all but the last 4096
// commands it took, and printed the receipt twice.
void TestE2ePrintService::receiptOwedThroughThousandsOfOtherCommandsIsPrintedOnce()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    PrintServiceProcess printer;
    QVERIFY(printer.start());
    printer.signal(SIGKILL);
    const QString buyer = QStringLiteral("patient@example.com");
    sellOnce(buyer);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.registeredPendingChecks(), 1, RoadWaitMs);

    // Text lines, as kovar sends them for the register's line printing.
    BareMqttClient register_(road.broker.accountFile());
    QCOMPARE(register_.connect(QStringLiteral("lines")), 0);
    constexpr int Lines = 4200;
    for (int i = 0; i < Lines; ++i) {
        frprint::TextPrinterDocument line;
        frprint::DocumentBlock block;
        block.setText({QStringLiteral("line %1").arg(i)});
        line.addBlock(block);
        bus::RelaydCommand command;
        command.setName(QStringLiteral("print"));
        command.setParams(line.toMap());
        command.setSender(QStringLiteral("zunder"));
        command.setReciever(printService());
        command.setDateTime(QDateTime::currentDateTime());
        command.genUid();
        QCOMPARE(register_.publish(bus::RelaydTopic::command(printService()), command.toJson()), 0);
    }

    QVERIFY(printer.start());
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), 3 * RoadWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(printer.receipts().size(), Lines + 1, RoadWaitMs);
    const QString sign = fiscalSignOf(road.server, registeredCheckOf(road.server, buyer));
    QVERIFY(!sign.isEmpty());
    // Sat out on purpose: kovar's copy comes after the lines.
    QTest::qWait(2000);
    QCOMPARE(printer.receipts().filter(sign).size(), 1);
}

QTEST_GUILESS_MAIN(TestE2ePrintService)
#include "tst_e2eprintservice.moc"
