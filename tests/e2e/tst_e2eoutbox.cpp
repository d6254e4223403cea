// A check the remote fiscal server will not take, with good sales behind it, through the
// real kovar: the good ones are registered and printed, the refused one is kept aside
// with the server's answer, and a restart of kovar in the middle changes nothing.

#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include "support/receipttext.h"

#include "srvapi/telvoserverexecutor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

constexpr int RoadWaitMs = 60000;

QVariantMap readJson(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object().toVariantMap();
}

} // namespace

class TestE2eOutbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedCheckStepsAside();
};

void TestE2eOutbox::refusedCheckStepsAside()
{
    KovarRoad road;
    QVERIFY2(road.startForVentrix(), qPrintable(road.errorString()));
    const QString refused = QStringLiteral("refused@example.com");
    const QVariantMap explanation {
            {QStringLiteral("error"), QStringLiteral("the buyer's address is not accepted")}};
    road.server.refuseChecksContaining(refused, StubHttpReply::json(explanation, 400));
    // Two refusals, then a try that gets no answer: kovar is stopped in the middle of it.
    road.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::usual());
    road.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::usual());
    road.server.script(TelvoServerExecutor::CHECK_PATH,
                       StubHttpReply::usual().withKind(StubHttpReply::Hang));
    const QString first = QStringLiteral("first@example.com");
    const QString second = QStringLiteral("second@example.com");
    {
        RegisterClient client;
        QVERIFY(client.connect());
        sellOverTheRegister(client, refused);
        sellOverTheRegister(client, first);
        if (QTest::currentTestFailed())
            return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(road.server.requestCount(TelvoServerExecutor::CHECK_PATH), 3,
                              RoadWaitMs);
    // The refused check goes first every time; the good one waits behind it.
    const QStringList tried = sessionIdsOf(road.server);
    QCOMPARE(tried.count(tried.first()), 3);
    QVERIFY2(road.stopKovar(), qPrintable(road.kovarLog()));
    QCOMPARE(road.lastExitCode(), 0);
    // The stop cut the wait short, and nothing more went to the server.
    const QString log = road.kovarLog();
    QVERIFY2(!log.mid(log.indexOf(QStringLiteral("stopping the service")))
                      .contains(TelvoServerExecutor::CHECK_PATH),
             qPrintable(log));
    QCOMPARE(road.pendingChecks().size(), 2);
    QVERIFY(road.printService->documents().isEmpty());

    QVERIFY2(road.startKovar(), qPrintable(road.errorString()));
    sellOnce(second);
    if (QTest::currentTestFailed())
        return;

    QTRY_COMPARE_WITH_TIMEOUT(road.printService->documents().size(), 2, RoadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(road.pendingChecks().isEmpty(), RoadWaitMs);
    const QList<QVariantMap> registered = road.server.registeredChecks();
    QCOMPARE(registered.size(), 2);
    QCOMPARE(registered.at(0), registeredCheckOf(road.server, first));
    QCOMPARE(registered.at(1), registeredCheckOf(road.server, second));
    for (int i = 0; i < registered.size(); ++i) {
        const QString receipt = receiptText(road.printService->documents().at(i));
        QVERIFY2(receipt.contains(fiscalSignOf(road.server, registered.at(i))),
                 qPrintable(receipt));
    }
    // The count of refusals outlived the restart: the refused check was tried as often
    // as kovar tries one, and once more by the try the stop cut short.
    const QString refusedId = tried.first();
    QCOMPARE(sessionIdsOf(road.server).count(refusedId), TelvoServerExecutor::REFUSAL_LIMIT + 1);
    const QStringList aside = road.refusedCheckFiles();
    QCOMPARE(aside.size(), 1);
    const QVariantMap kept = readJson(aside.first());
    QCOMPARE(kept.value(QStringLiteral("sessionId")).toString(), refusedId);
    QCOMPARE(kept.value(QStringLiteral("answer")).toMap(), explanation);
    QCOMPARE(kept.value(QStringLiteral("httpStatus")).toInt(), 400);
    QVERIFY(road.kovarLog().contains(QStringLiteral("is set aside")));

    // Nothing more comes.
    QTest::qWait(1000);
    QCOMPARE(road.printService->documents().size(), 2);
    QCOMPARE(road.server.registeredChecks().size(), 2);
    QCOMPARE(road.refusedCheckFiles().size(), 1);
    QVERIFY2(road.stopKovar(), qPrintable(road.kovarLog()));
}

QTEST_GUILESS_MAIN(TestE2eOutbox)
#include "tst_e2eoutbox.moc"
