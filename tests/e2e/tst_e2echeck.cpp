// A check on the whole road: a point-of-sale client sells over TCP, and once over a
// serial line, through the real kovar; the remote fiscal server registers the check
// once and the print service prints its receipt once, with the fiscal sign. The last
// receipt is printed again, marked as a copy, when the client asks: right after the
// close, once the receipt is out, and also after kovar has restarted; never the receipt
// of a check before it. kovar runs under the umask a service manager gives, and what it
// keeps stays its own.

#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include "support/logcapture.h"
#include "support/receipttext.h"
#include "support/umaskscope.h"

#include "settings/frportsettings.h"

#include "vornframe/frprotocol.h"

#include <QProcess>
#include <QtTest>

class TestE2eCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void checkOverTcp();
    void checkOverASerialLine();
    void printerOutOfPaperRefusesTheCheck();
    void lastCheckRightAfterItsClose_data();
    void lastCheckRightAfterItsClose();
    void lastCheckWhileTheServerIsAway();
    void lastReceiptIsPrintedAgainAfterARestart();
    void whatKovarKeepsIsItsOwnersOnly();

private:
    // Asks the register for the last receipt; true when it answered success and the print
    // service got a copy of that receipt.
    bool printLastCheck(const frprint::TextPrinterDocument &expected);

    void sellAndFollow(RegisterClient &client, const QString &buyer);

    // systemd's usual umask, under which every file made with default rights is readable
    // by every account; set before anything of the road is made.
    const UmaskScope m_umask {022};
    KovarRoad m_road;
    QTemporaryDir m_ports;
    QProcess m_socat;
};

void TestE2eCheck::initTestCase()
{
    QVERIFY2(m_road.startBus(), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startServer(), qPrintable(m_road.errorString()));
    // kovar serves the register on one end of a pseudo-terminal pair, a client sits on
    // the other.
    const QString hostEnd = m_ports.filePath(QStringLiteral("kovar"));
    const QString clientEnd = m_ports.filePath(QStringLiteral("client"));
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + hostEnd,
                                            QStringLiteral("pty,raw,echo=0,link=") + clientEnd});
    QVERIFY2(m_socat.waitForStarted(), qPrintable(m_socat.errorString()));
    QTRY_VERIFY(QFile::exists(hostEnd) && QFile::exists(clientEnd));
    FrPortSettings().setPortName(clientEnd);
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));

    QVERIFY2(m_road.publishSettings(hostEnd), qPrintable(m_road.errorString()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));
    FrPortSettings().setTcpPort(m_road.kovarPort());
}

void TestE2eCheck::cleanupTestCase()
{
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
    m_socat.terminate();
    m_socat.waitForFinished();
}

void TestE2eCheck::checkOverTcp()
{
    RegisterClient client(RegisterClient::Tcp);
    QVERIFY(client.connect());
    sellAndFollow(client, QStringLiteral("tcp@example.com"));
}

void TestE2eCheck::checkOverASerialLine()
{
    RegisterClient client(RegisterClient::Serial);
    QVERIFY(client.connect());
    sellAndFollow(client, QStringLiteral("serial@example.com"));
}

void TestE2eCheck::printerOutOfPaperRefusesTheCheck()
{
    // The register asks the print service before it opens a check.
    m_road.printService->setPrinterError(frprint::TxtPrinterError(frprint::TxtPrinterError::NoPaper,
                                                                  QStringLiteral("no paper")));
    RegisterClient client;
    QVERIFY(client.connect());
    const int postsBefore = m_road.server.requestCount(FiscalServerStub::CHECK_PATH);
    QCOMPARE(client.code(client.controller().sendSetModeCommand(REGISTRATION_MODE)), 0);
    const int paperOut = 0x67;
    QCOMPARE(client.code(client.controller().sendCheckOpenCommand(1)), paperOut);
    m_road.printService->setPrinterError(frprint::TxtPrinterError());
    QCOMPARE(client.code(client.controller().sendModeExitCommand()), 0);
    QCOMPARE(m_road.server.requestCount(FiscalServerStub::CHECK_PATH), postsBefore);
}

void TestE2eCheck::lastCheckRightAfterItsClose_data()
{
    QTest::addColumn<int>("registrationMs");
    QTest::newRow("registered at once") << 0;
    // The client asks while the check is still at the server.
    QTest::newRow("registered a while later") << 500;
}

void TestE2eCheck::lastCheckRightAfterItsClose()
{
    QFETCH(int, registrationMs);
    const QString buyer = QStringLiteral("right-after-%1@example.com").arg(registrationMs);
    const int receiptsBefore = m_road.printService->documents().size();
    m_road.server.script(FiscalServerStub::CHECK_PATH,
                         StubHttpReply::usual().after(registrationMs));
    RegisterClient client;
    QVERIFY(client.connect());

    sellOverTheRegister(client, buyer);
    if (QTest::currentTestFailed())
        return;
    // The print service runs in this process: its log is this one's.
    const LogCapture printServiceLog;
    QCOMPARE(client.code(client.controller().sendPrintLastCheckCommand().tid()), 0);

    QVERIFY2(QTest::qWaitFor(
                     [&] { return m_road.printService->documents().size() >= receiptsBefore + 2; },
                     30000),
             qPrintable(m_road.kovarLog()));
    QTest::qWait(200);
    const QList<frprint::TextPrinterDocument> printed = m_road.printService->documents();
    QCOMPARE(printed.size(), receiptsBefore + 2);
    const frprint::TextPrinterDocument &original = printed.at(receiptsBefore);
    const QString originalText = receiptText(original);
    QVERIFY2(originalText.contains(buyer), qPrintable(originalText));
    QVERIFY2(!originalText.contains(QStringLiteral("КОПИЯ")), qPrintable(originalText));
    QVERIFY2(isCopyOf(printed.at(receiptsBefore + 1), original),
             qPrintable(receiptText(printed.at(receiptsBefore + 1))));
    // What kovar keeps for the next time is the original.
    QVERIFY(QTest::qWaitFor([&] { return m_road.keepsAsLastReceipt(original); }, 10000));
    // The copy went as the receipt did: its print blocks are in no log.
    QVERIFY2(!printServiceLog.contains(QStringLiteral("КОПИЯ")),
             qPrintable(printServiceLog.messages()
                                .filter(QStringLiteral("КОПИЯ"))
                                .join(QLatin1Char('\n'))));
}

void TestE2eCheck::lastCheckWhileTheServerIsAway()
{
    const QString buyer = QStringLiteral("outage@example.com");
    int receiptsBefore = 0;
    {
        RegisterClient client;
        QVERIFY(client.connect());
        sellAndFollow(client, QStringLiteral("before-outage@example.com"));
        receiptsBefore = m_road.printService->documents().size();
        m_road.stopServer();
        sellOverTheRegister(client, buyer);
        if (QTest::currentTestFailed())
            return;
        // The receipt of the check before is not the last check's: kovar says the sale is
        // not finished and prints nothing.
        QCOMPARE(client.code(client.controller().sendPrintLastCheckCommand().tid()),
                 int(FrResult::PreviousOperationUnfinished));
    }
    // Nor after a restart, with the check still waiting for the server.
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));
    RegisterClient client;
    QVERIFY(client.connect());
    QCOMPARE(client.code(client.controller().sendPrintLastCheckCommand().tid()),
             int(FrResult::PreviousOperationUnfinished));
    QCOMPARE(m_road.printService->documents().size(), receiptsBefore);

    QVERIFY2(m_road.startServer(), qPrintable(m_road.errorString()));
    QVERIFY2(QTest::qWaitFor(
                     [&] { return m_road.printService->documents().size() > receiptsBefore; },
                     30000),
             qPrintable(m_road.kovarLog()));
    const frprint::TextPrinterDocument receipt = m_road.printService->documents().constLast();
    QVERIFY2(receiptText(receipt).contains(buyer), qPrintable(receiptText(receipt)));
    QVERIFY(printLastCheck(receipt));
}

void TestE2eCheck::lastReceiptIsPrintedAgainAfterARestart()
{
    RegisterClient client;
    QVERIFY(client.connect());
    sellAndFollow(client, QStringLiteral("again@example.com"));
    const frprint::TextPrinterDocument receipt = m_road.printService->documents().constLast();
    // kovar keeps it once the bus has reported it delivered, a moment after it was printed.
    QVERIFY(QTest::qWaitFor([&] { return m_road.keepsAsLastReceipt(receipt); }, 10000));
    QVERIFY(printLastCheck(receipt));

    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
    QVERIFY2(m_road.startKovar(), qPrintable(m_road.errorString()));
    QVERIFY(printLastCheck(receipt));
}

void TestE2eCheck::whatKovarKeepsIsItsOwnersOnly()
{
    // After the sales: the tables, the checks' folders and the last receipt are there.
    const QString telvo = m_road.profile() + QStringLiteral("/TELVO");
    for (const QString &kept : {QStringLiteral("/tables"), QStringLiteral("/checks/pending"),
                                QStringLiteral("/lastreceipt.json")})
        QVERIFY2(QFileInfo::exists(telvo + kept), qPrintable(kept));
    const QStringList open = m_road.openToOthers();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char('\n'))));
}

bool TestE2eCheck::printLastCheck(const frprint::TextPrinterDocument &expected)
{
    const int printed = m_road.printService->documents().size();
    RegisterClient client;
    if (!client.connect())
        return false;
    const int result = client.code(client.controller().sendPrintLastCheckCommand().tid());
    if (result != 0) {
        qWarning() << "print last check answered" << result;
        return false;
    }
    if (!QTest::qWaitFor([&] { return m_road.printService->documents().size() > printed; }, 30000))
        return false;
    QTest::qWait(200);
    return m_road.printService->documents().size() == printed + 1
           && isCopyOf(m_road.printService->documents().constLast(), expected);
}

void TestE2eCheck::sellAndFollow(RegisterClient &client, const QString &buyer)
{
    const int postsBefore = m_road.server.requestCount(FiscalServerStub::CHECK_PATH);
    const int receiptsBefore = m_road.printService->documents().size();
    const int printerChecksBefore = m_road.printService->printerChecks();

    sellOverTheRegister(client, buyer);
    if (QTest::currentTestFailed())
        return;

    // The close was answered at once; registration and printing follow.
    QVariantMap check;
    QVERIFY2(QTest::qWaitFor(
                     [&] { return !(check = registeredCheckOf(m_road.server, buyer)).isEmpty(); },
                     30000),
             qPrintable(m_road.kovarLog()));
    QVERIFY2(QTest::qWaitFor(
                     [&] { return m_road.printService->documents().size() > receiptsBefore; },
                     30000),
             qPrintable(m_road.kovarLog()));
    QCOMPARE(m_road.printService->documents().size(), receiptsBefore + 1);
    QCOMPARE(m_road.server.requestCount(FiscalServerStub::CHECK_PATH), postsBefore + 1);
    const QVariantMap document = check.value(QStringLiteral("document")).toMap();
    const QVariantList positions = document.value(QStringLiteral("positions")).toList();
    QCOMPARE(positions.size(), 2);
    QCOMPARE(positions.at(0).toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("Молоко 3,2%"));
    QCOMPARE(positions.at(1).toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("Хлеб бородинский"));
    QStringList positionTags;
    for (const QVariant &property :
         positions.at(0).toMap().value(QStringLiteral("properties")).toList())
        positionTags << property.toMap().value(QStringLiteral("tag")).toString();
    QVERIFY2(positionTags.contains(QStringLiteral("1212")),
             qPrintable(positionTags.join(QLatin1Char(','))));
    // Tag 1214 is the position's payment method: 1, paid in advance.
    QCOMPARE(positions.at(0).toMap().value(QStringLiteral("method")).toUInt(), 1u);
    QCOMPARE(positions.at(1).toMap().value(QStringLiteral("method")).toUInt(), 4u);
    qtkit::FixNumber total(100);
    total.setMap(document.value(QStringLiteral("total")).toMap());
    QCOMPARE(total.value(), qint64(2 * 8990 + 5450));
    qtkit::FixNumber change(100);
    change.setMap(document.value(QStringLiteral("change")).toMap());
    QCOMPARE(change.value(), qint64(30000 - total.value()));

    const QString receipt = receiptText(m_road.printService->documents().constLast());
    const QString fiscalSign = fiscalSignOf(m_road.server, check);
    QVERIFY(!fiscalSign.isEmpty());
    QVERIFY2(receipt.contains(QRegularExpression(QStringLiteral("ФП +%1\n").arg(fiscalSign))),
             qPrintable(receipt));
    QVERIFY2(receipt.contains(buyer), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("Хлеб бородинский")), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("ПРЕДОПЛАТА 100%")), qPrintable(receipt));
    QVERIFY(QFile::exists(m_road.printService->receiptFiles().constLast()));
    // Opening and closing the check each asked the print service whether it can print.
    QVERIFY(m_road.printService->printerChecks() >= printerChecksBefore + 2);
    // Gone from the disk once the print service's confirmation has reached kovar.
    QTRY_VERIFY_WITH_TIMEOUT(m_road.pendingChecks().isEmpty(), 30000);
}

QTEST_GUILESS_MAIN(TestE2eCheck)
#include "tst_e2echeck.moc"
