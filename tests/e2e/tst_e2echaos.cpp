// A shop's worst day, with the real kovar: killed at every moment of a sale, stopped in
// the middle of a registration, the broker going away between the registration and the
// receipt. Whatever happens, every check the register answered as closed is registered
// once and printed once.

#include "kovarroad.h"
#include "printserviceprocess.h"
#include "registerclient.h"
#include "roadsale.h"

#include "support/receipttext.h"

#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydpresence.h"
#include "settings/frportsettings.h"
#include "slipprint/printservicesettings.h"

#include <QtTest>

#include <csignal>

namespace {

// How long the stand-ins have to let a restarted kovar finish its work.
constexpr int RoadWaitMs = 60000;

// The registration mode and every step of the sale but the close.
void sellUpToTheClose(RegisterClient &client, const QString &buyer)
{
    FrCommandsController &register_ = client.controller();
    QCOMPARE(client.code(register_.sendSetModeCommand(REGISTRATION_MODE)), 0);
    const QList<SaleStep> steps = saleSteps(buyer);
    for (int i = 0; i + 1 < steps.size(); ++i)
        QVERIFY2(client.code(steps.at(i).send(register_)) == 0, steps.at(i).name);
}

int closeCheck(RegisterClient &client, const QString &buyer)
{
    return client.code(saleSteps(buyer).constLast().send(client.controller()));
}

} // namespace

class TestE2eChaos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedRightAfterTheClose();
    void killedDuringThePost();
    void killedBetweenRegistrationAndReceipt();
    void brokerRestartsBetweenRegistrationAndReceipt();
    void printServiceComesBackWithoutItsSession();
    void brokerKilledWhileItKeepsReceipts();
    void hungPrintServicePrintsEachReceiptOnce();
    void stoppedDuringRegistration();

private:
    // Bus, server and kovar up with the receipt-image printer, so that a sale asks nothing
    // of the print service; the client pointed at kovar.
    bool startRoadWithImagePrinter(KovarRoad &road);
    // Bus, server and kovar up, the client pointed at kovar.
    bool startRoad(KovarRoad &road);
    // Sells to that buyer and takes the broker away while the server registers the check.
    void registeredWhileTheBrokerIsAway(KovarRoad &road, const QString &buyer);
    // The check of that buyer is registered once and its receipt printed once, and
    // nothing is left on disk.
    void registeredAndPrintedOnce(KovarRoad &road, const QString &buyer);
};

bool TestE2eChaos::startRoad(KovarRoad &road)
{
    if (!road.startBus() || !road.startServer() || !road.publishSettings() || !road.startKovar())
        return false;
    FrPortSettings().setTcpPort(road.kovarPort());
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    return true;
}

bool TestE2eChaos::startRoadWithImagePrinter(KovarRoad &road)
{
    if (!road.startBus() || !road.startServer() || !road.publishSettings()
        || !road.useImagePrinter() || !road.startKovar())
        return false;
    FrPortSettings().setTcpPort(road.kovarPort());
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    return true;
}

void TestE2eChaos::registeredAndPrintedOnce(KovarRoad &road, const QString &buyer)
{
    QTRY_COMPARE_WITH_TIMEOUT(road.printService->documents().size(), 1, RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    QCOMPARE(road.server.registeredChecks().size(), 1);
    const QVariantMap check = registeredCheckOf(road.server, buyer);
    QVERIFY(!check.isEmpty());
    const QString receipt = receiptText(road.printService->documents().constFirst());
    QVERIFY2(receipt.contains(fiscalSignOf(road.server, check)), qPrintable(receipt));
    // Every attempt carried the one session id: the server registered the sale once.
    const QStringList ids = sessionIdsOf(road.server);
    QCOMPARE(ids.count(ids.constFirst()), ids.size());
    // Nothing more comes.
    QTest::qWait(1000);
    QCOMPARE(road.printService->documents().size(), 1);
    QCOMPARE(road.server.registeredChecks().size(), 1);
}

void TestE2eChaos::killedRightAfterTheClose()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    // The server is away: whatever kovar manages before it dies, the sale is not
    // registered yet and lives only in kovar's keeping.
    road.stopServer();
    const QString buyer = QStringLiteral("sudden@example.com");
    {
        RegisterClient client;
        QVERIFY(client.connect());
        sellUpToTheClose(client, buyer);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(closeCheck(client, buyer), 0);
        QVERIFY(road.killKovar());
    }
    QCOMPARE(road.pendingChecks().size(), 1);

    QVERIFY2(road.startServer(), qPrintable(road.errorString()));
    QVERIFY2(road.startKovar(), qPrintable(road.errorString()));
    registeredAndPrintedOnce(road, buyer);
}

void TestE2eChaos::killedDuringThePost()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    // The server registers the check but its answer never leaves.
    road.server.script(FiscalServerStub::CHECK_PATH,
                       StubHttpReply::usual().withKind(StubHttpReply::Hang));
    const QString buyer = QStringLiteral("posted@example.com");
    sellOnce(buyer);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.server.registeredChecks().size(), 1, RoadWaitMs);
    QVERIFY(road.killKovar());
    QVERIFY(road.printService->documents().isEmpty());
    QCOMPARE(road.pendingChecks().size(), 1);

    QVERIFY2(road.startKovar(), qPrintable(road.errorString()));
    registeredAndPrintedOnce(road, buyer);
    QCOMPARE(road.server.requestCount(FiscalServerStub::CHECK_PATH), 2);
}

void TestE2eChaos::registeredWhileTheBrokerIsAway(KovarRoad &road, const QString &buyer)
{
    // The answer comes late enough for the broker to be gone by then.
    road.server.script(FiscalServerStub::CHECK_PATH, StubHttpReply::usual().after(1500));
    sellOnce(buyer);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.server.requestCount(FiscalServerStub::CHECK_PATH), 1,
                              RoadWaitMs);
    road.broker.stop();
    // Registered, its receipt kept for a bus that is not there.
    QTRY_COMPARE_WITH_TIMEOUT(road.registeredPendingChecks(), 1, RoadWaitMs);
    QVERIFY(road.printService->documents().isEmpty());
}

void TestE2eChaos::killedBetweenRegistrationAndReceipt()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    const QString buyer = QStringLiteral("unlucky@example.com");
    registeredWhileTheBrokerIsAway(road, buyer);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(road.killKovar());

    QVERIFY2(road.broker.start(), qPrintable(road.broker.errorString()));
    QVERIFY2(road.startKovar(), qPrintable(road.errorString()));
    registeredAndPrintedOnce(road, buyer);
    // The receipt came from the answer kept on disk: the check was not sent again.
    QCOMPARE(road.server.requestCount(FiscalServerStub::CHECK_PATH), 1);
}

void TestE2eChaos::brokerRestartsBetweenRegistrationAndReceipt()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    const QString buyer = QStringLiteral("patient@example.com");
    registeredWhileTheBrokerIsAway(road, buyer);
    if (QTest::currentTestFailed())
        return;

    // Back again; kovar and the print service each come back in their own time.
    QVERIFY2(road.broker.start(), qPrintable(road.broker.errorString()));
    registeredAndPrintedOnce(road, buyer);
    QVERIFY2(road.stopKovar(), qPrintable(road.kovarLog()));
}

void TestE2eChaos::printServiceComesBackWithoutItsSession()
{
    KovarRoad road;
    QVERIFY2(startRoadWithImagePrinter(road), qPrintable(road.errorString()));
    // The print service is away, and the broker has lost the session that would have kept
    // its commands meanwhile.
    road.printService->stop();
    road.broker.stop();
    QVERIFY(road.broker.forgetStore());
    QVERIFY2(road.broker.start(), qPrintable(road.broker.errorString()));

    const QString buyer = QStringLiteral("forgotten@example.com");
    sellOnce(buyer);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.server.registeredChecks().size(), 1, RoadWaitMs);
    // The broker took the receipt and had nobody to give it to: kovar still owes it.
    QTRY_VERIFY2_WITH_TIMEOUT(road.kovarLog().contains(QStringLiteral("reached no print service")),
                              qPrintable(road.kovarLog()), RoadWaitMs);
    QCOMPARE(road.registeredPendingChecks(), 1);

    // It goes as soon as the print service is on the bus, long before kovar would try
    // again unasked.
    QVERIFY2(road.startPrintService(), qPrintable(road.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(road.printService->documents().size(), 1, 20000);
    registeredAndPrintedOnce(road, buyer);
}

// The print service away with its session kept (it crashed), the broker holding its
// receipts, and the broker killed before it saved them (the installation's saves once a
// minute): before, kovar counted a receipt the broker kept as delivered and forgot it, and
// none came out.
void TestE2eChaos::brokerKilledWhileItKeepsReceipts()
{
    KovarRoad road;
    QVERIFY2(startRoadWithImagePrinter(road), qPrintable(road.errorString()));
    road.printService->stop();
    PrintServiceProcess printService;
    QVERIFY(printService.start());
    printService.signal(SIGKILL);
    const QStringList buyers = buyersNamed(QStringLiteral("kept"), 5);
    sellToEach(buyers);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.server.registeredChecks().size(), buyers.size(), RoadWaitMs);
    // Nobody has confirmed a receipt: every one is still owed.
    QTRY_COMPARE_WITH_TIMEOUT(road.registeredPendingChecks(), buyers.size(), RoadWaitMs);
    QVERIFY2(road.kovarLog().contains(QStringLiteral("waits for the print service, which is away")),
             qPrintable(road.kovarLog()));

    road.broker.kill();
    QVERIFY2(road.broker.start(), qPrintable(road.broker.errorString()));
    QVERIFY(printService.start());
    QTRY_COMPARE_WITH_TIMEOUT(printService.receipts().size(), buyers.size(), RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    printedOnceInOrder(road.server, buyers, printService.receipts());
    QTest::qWait(1000);
    QCOMPARE(printService.receipts().size(), buyers.size());
    QCOMPARE(road.server.registeredChecks().size(), buyers.size());
}

// A print service that hangs (its process stopped) while receipts come, until the broker
// gives it up, and then goes on: the broker hands it again what it had not acknowledged,
// which it also still holds, and kovar sends again what it did not confirm. Before, it
// printed both copies.
void TestE2eChaos::hungPrintServicePrintsEachReceiptOnce()
{
    KovarRoad road;
    QVERIFY2(startRoadWithImagePrinter(road), qPrintable(road.errorString()));
    road.printService->stop();
    PrintServiceProcess printService;
    QVERIFY(printService.start());
    const QString name = frprint::PrintServiceSettings::SERVICE_BUSNAME;
    bus::RelaydMessageReciever watcher(QStringLiteral("e2e-watcher"), false, {});
    QVERIFY(watcher.open());

    printService.signal(SIGSTOP);
    const QStringList buyers = buyersNamed(QStringLiteral("patient"), 3);
    sellToEach(buyers);
    QTRY_COMPARE_WITH_TIMEOUT(road.server.registeredChecks().size(), buyers.size(), RoadWaitMs);
    // Its connection open but silent, until the broker's keep-alive gives it up.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.isSubscribed() && bus::RelaydPresence::isAbsent(name),
                             RoadWaitMs);
    printService.signal(SIGCONT);
    if (QTest::currentTestFailed())
        return;

    QTRY_COMPARE_WITH_TIMEOUT(printService.receipts().size(), buyers.size(), RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    QTest::qWait(1000);
    printedOnceInOrder(road.server, buyers, printService.receipts());
}

void TestE2eChaos::stoppedDuringRegistration()
{
    KovarRoad road;
    QVERIFY2(startRoad(road), qPrintable(road.errorString()));
    // Slow answers: the stop comes while the checks are being registered.
    for (int i = 0; i < 3; ++i)
        road.server.script(FiscalServerStub::CHECK_PATH, StubHttpReply::usual().after(2000));
    const QStringList buyers {QStringLiteral("first@example.com"),
                              QStringLiteral("second@example.com"),
                              QStringLiteral("third@example.com")};
    sellToEach(buyers);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(road.server.requestCount(FiscalServerStub::CHECK_PATH) >= 1,
                             RoadWaitMs);
    QVERIFY2(road.stopKovar(), qPrintable(road.kovarLog()));
    QCOMPARE(road.lastExitStatus(), QProcess::NormalExit);
    QCOMPARE(road.lastExitCode(), 0);
    // A receipt is printed only for a check the server registered, and a check leaves
    // the disk only once its receipt is out.
    const int printed = road.printService->documents().size();
    QCOMPARE(road.pendingChecks().size(), buyers.size() - printed);

    QVERIFY2(road.startKovar(), qPrintable(road.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(road.printService->documents().size(), buyers.size(), RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    QCOMPARE(road.server.registeredChecks().size(), buyers.size());
    for (const QString &buyer : buyers) {
        const QVariantMap check = registeredCheckOf(road.server, buyer);
        QVERIFY2(!check.isEmpty(), qPrintable(buyer));
        const QString sign = fiscalSignOf(road.server, check);
        int receipts = 0;
        for (const frprint::TextPrinterDocument &document : road.printService->documents())
            receipts += receiptText(document).contains(sign) ? 1 : 0;
        QVERIFY2(receipts == 1, qPrintable(buyer));
    }
    QTest::qWait(1000);
    QCOMPARE(road.printService->documents().size(), buyers.size());
}

QTEST_GUILESS_MAIN(TestE2eChaos)
#include "tst_e2echaos.moc"
