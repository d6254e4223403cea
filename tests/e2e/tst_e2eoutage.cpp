// A check closed while the remote fiscal server is down waits on disk, survives a
// restart of kovar, and is registered and printed once when the server is back.

#include "kovarroad.h"
#include "roadsale.h"

#include "support/receipttext.h"

#include "settings/frportsettings.h"

#include <QtTest>

// One check is followed through two runs of kovar: the first sells with the server stopped, the
// second starts with the server back and finishes the work, with no new sale between them.
class TestE2eOutage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkWaitsOutTheServer();
};

void TestE2eOutage::checkWaitsOutTheServer()
{
    KovarRoad road;
    QVERIFY2(road.startBus(), qPrintable(road.errorString()));
    QVERIFY2(road.startServer(), qPrintable(road.errorString()));
    QVERIFY2(road.publishSettings(), qPrintable(road.errorString()));
    road.stopServer();
    QVERIFY2(road.startKovar(), qPrintable(road.errorString()));
    // The port is read only once kovar has started, and both settings must be in place before
    // sellOnce connects as a client.
    FrPortSettings().setTcpPort(road.kovarPort());
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    const QString buyer = QStringLiteral("patient@example.com");
    sellOnce(buyer);
    // A failed check inside sellOnce returns only from that helper, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(road.pendingChecks().size(), 1, 30000);
    QVERIFY(road.printService->documents().isEmpty());

    QVERIFY2(road.stopKovar(), qPrintable(road.kovarLog()));
    // Counted while kovar is down, so this one check is what the next start has to pick up.
    QCOMPARE(road.pendingChecks().size(), 1);
    QVERIFY2(road.startServer(), qPrintable(road.errorString()));
    QVERIFY2(road.startKovar(), qPrintable(road.errorString()));

    QTRY_COMPARE_WITH_TIMEOUT(road.printService->documents().size(), 1, 30000);
    // No wait is needed: a receipt is printed only after its check is registered.
    QCOMPARE(road.server.registeredChecks().size(), 1);
    const QVariantMap check = registeredCheckOf(road.server, buyer);
    QVERIFY(!check.isEmpty());
    const QString receipt = receiptText(road.printService->documents().constFirst());
    QVERIFY2(receipt.contains(fiscalSignOf(road.server, check)), qPrintable(receipt));
    QTRY_VERIFY(road.pendingChecks().isEmpty());
    // Registered once, printed once: nothing more comes.
    QTest::qWait(2000);
    // The same counts again after the pause, since a repeated registration or print could arrive
    // after the first comparisons passed.
    QCOMPARE(road.server.registeredChecks().size(), 1);
    QCOMPARE(road.printService->documents().size(), 1);
    QVERIFY2(road.stopKovar(), qPrintable(road.kovarLog()));
}

QTEST_GUILESS_MAIN(TestE2eOutage)
#include "tst_e2eoutage.moc"
