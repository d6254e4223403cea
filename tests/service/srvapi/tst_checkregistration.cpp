// The remote-server client registers closed checks: what it posts, what it makes of
// the answers, how it keeps a check the server has not answered and sends it again,
// also after a restart, and the receipt it hands on for printing.

#include "serverrig.h"

#include "support/logcapture.h"
#include "support/receipttext.h"

#include "frtasks/fscdevicestate.h"
#include "relayd/relaydmetatypes.h"
#include "slipprint/textprinterdocument.h"
#include "srvapi/lastreceipt.h"
#include "srvapi/owedreceipts.h"
#include "srvapi/receiptcourier.h"
#include "taxpapers/check.h"
#include "vornrelaydproxy.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Ids are compared with this length both as posted and as read back from the kept files.
const int SessionIdLength = 28;
constexpr bus::RelaydDelivery Confirmed = bus::RelaydDelivery::Confirmed;
constexpr bus::RelaydDelivery NotDelivered = bus::RelaydDelivery::NotDelivered;
// The number of answers turning a check down after which it is set aside. Taken from the client,
// so the expected counts below follow a change of it.
const int Limit = TelvoServerExecutor::REFUSAL_LIMIT;
// Longer than any test runs.
const int Hours = 3 * 3600 * 1000;

// A body without a document gives an empty map, and lookups in it give empty values, so a
// malformed request shows up as a failed comparison.
QVariantMap documentOf(const StubHttpRequest &request)
{
    return request.json().value(QStringLiteral("document")).toMap();
}

QString sessionIdOf(const StubHttpRequest &request)
{
    return documentOf(request).value(QStringLiteral("sessionId")).toString();
}

// One id per post in the order of arrival, repeats included: two tries of a check A and one of B
// give A, A, B. The tests read both the number of tries and the sending order from such a list.
QStringList sessionIds(const FiscalServerStub &server)
{
    QStringList ids;
    for (const StubHttpRequest &request : server.requests(TelvoServerExecutor::CHECK_PATH))
        ids << sessionIdOf(request);
    return ids;
}

QString printedText(const QSignalSpy &printed, int index)
{
    return receiptText(printed.at(index).constFirst().value<frprint::TextPrinterDocument>());
}

// Sorted by name and empty when the folder does not exist. Spool names carry a zero-padded number,
// as in check-000000000001.json, so the sorting also gives the order in which the checks were
// closed.
QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A file that cannot be opened and one that is not a JSON object both give an empty map, so the
// comparison that follows fails instead of the reading.
QVariantMap readJson(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object().toVariantMap();
}

// A result of 1 for several posts means that they all carried the same check.
int distinct(const QStringList &texts)
{
    return QSet<QString>(texts.cbegin(), texts.cend()).size();
}

// A client with the server's status already read, as after the service's start. Its
// checks are closed the way the register closes them (kept on disk first), and the print
// service confirms every receipt unless told otherwise.
struct Client
{
    Client()
    {
        // Connected before the status read below, because the client may hand on a receipt left
        // from an earlier run during that very call.
        QObject::connect(
                &executor, &TelvoServerExecutor::print, &executor,
                [this](const frprint::TextPrinterDocument &, const QString &id, quint64 copy) {
                    receiptIds << id;
                    if (busDelivers) {
                        // Queued, so the confirmation does not arrive while the client is still
                        // inside its print signal. It takes effect once the event loop runs, and
                        // tests that expect the kept file to be gone have to wait for it.
                        QMetaObject::invokeMethod(
                                &executor, [this, id, copy] { report(id, copy, Confirmed); },
                                Qt::QueuedConnection);
                    }
                });
        executor.test();
    }

    // A failing QVERIFY leaves this method only; the test is marked as failed but goes on after
    // the call.
    void close(const fiscal::PBaseCheck &check) { QVERIFY(ServerRig::close(executor, check)); }
    // What the bus made of the last copy of the receipt with this id.
    void report(const QString &id, bus::RelaydDelivery delivery)
    {
        // The number of times the receipt was handed on serves as the number of its last copy:
        // after two print signals for one id, copy 2 is reported.
        report(id, copiesOf(id), delivery);
    }
    void report(const QString &id, quint64 copy, bus::RelaydDelivery delivery)
    {
        executor.receiptCourier()->receiptDelivered(id, copy, delivery);
    }
    quint64 copiesOf(const QString &id) const { return quint64(receiptIds.count(id)); }

    TelvoServerExecutor executor;
    // Declared after the executor it listens to, and ready before the constructor's body runs.
    // Receipts handed on during the status read there are therefore counted too.
    QSignalSpy printed {&executor, &TelvoServerExecutor::print};
    QStringList receiptIds;
    bool busDelivers = true;
};

} // namespace

class TestCheckRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void registersAndPrintsOnce();
    void compressedAnswersAreRead();
    void answers_data();
    void answers();
    void resentInOrderWithItsSessionIdUntilRegistered();
    void turnedDownCheckIsSetAsideAndTheOthersGoOn_data();
    void turnedDownCheckIsSetAsideAndTheOthersGoOn();
    void failedChecksKeepTheirPlace_data();
    void failedChecksKeepTheirPlace();
    void refusalsAreCountedAcrossARestart();
    void resendsNeedNoStatusRead_data();
    void resendsNeedNoStatusRead();
    void answeringServerIsNotPressed();
    void noEndpointKeepsTheCheck();
    void lostAnswerRegistersOnce();
    void survivesARestart();
    void checkOnItsWayAtTheStopIsKept();
    void unreadableFileIsMovedAside();
    void sameSaleTwiceIsTwoChecks();
    void receipts_data();
    void receipts();
    void globalEndpointIsReadBeforeEachCheck();
    void checkWaitsForTheStatusRead();
    void statusReadWaitsForTheCheck();
    void nullCheckIsIgnored();
    void receiptIsKeptUntilTheBusHasIt();
    void registeredCheckIsNotSentAgainAfterARestart();
    void receiptIsOwedUntilPrintedOrRefused();
    void stoppedClientSendsNothing();
    void failedReplyIsLoggedInPartWithoutCredentials();
};

void TestCheckRegistration::initTestCase()
{
    // A queued signal or a QSignalSpy can carry these types only once they are registered, so this
    // comes before the first client.
    bus::registerMetaTypes();
    frprint::TextPrinterDocument::registerMetaType();
}

void TestCheckRegistration::init()
{
    // The device state is shared by the process and outlives a client. Qt Test calls init before
    // each data row as well, so rows do not see what the row before left.
    FscDeviceState::setCurrent(FscDeviceState());
}

void TestCheckRegistration::registersAndPrintsOnce()
{
    ServerRig rig;
    // Values of the test's own, so that the INN expected in the document below is spelled out here
    // and does not depend on the stub's default account.
    rig.server.setAccount({QStringLiteral("cashier-01"), QStringLiteral("pw"),
                           QStringLiteral("client-42"), QStringLiteral("7707083893")});
    QVERIFY(rig.server.listen());
    RemoteServerSettings settings = rig.settings();
    // Blanks around the INN in the settings must not reach the server: the posted document is
    // expected to hold the bare digits.
    settings.inn = QStringLiteral(" 7707083893  ");
    ServerRig::setBusSettings(settings.applyTo({}));
    Client client;
    CheckSpool spool;
    // Created after the client, so messages from its first status read are not captured and the
    // counts below concern the check alone.
    LogCapture log;

    client.close(ServerRig::sale());

    const QList<StubHttpRequest> posts = rig.server.requests(TelvoServerExecutor::CHECK_PATH);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.constFirst().method, QByteArray("POST"));
    const QVariantMap document = documentOf(posts.constFirst());
    QCOMPARE(sessionIdOf(posts.constFirst()).size(), SessionIdLength);
    QCOMPARE(document.value(QStringLiteral("userInn")).toString(), QStringLiteral("7707083893"));
    // An absent field reads as an empty string too, so this accepts both a missing and an empty
    // registration number.
    QCOMPARE(document.value(QStringLiteral("regNumber")).toString(), QString());
    const QVariantList positions = document.value(QStringLiteral("positions")).toList();
    QCOMPARE(positions.size(), 2);
    QCOMPARE(positions.constFirst().toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("Молоко 3,2%"));
    // The scale of 100 means hundredths. 2 * 8990 + 5450 = 23430, which the receipt below has to
    // show as 234.30.
    qtkit::FixNumber total(100);
    total.setMap(document.value(QStringLiteral("total")).toMap());
    QCOMPARE(total.value(), qint64(2 * 8990 + 5450));

    QCOMPARE(client.printed.count(), 1);
    const QString receipt = printedText(client.printed, 0);
    QVERIFY2(receipt.contains(QStringLiteral("Молоко 3,2%")), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("Хлеб бородинский")), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("=234.30")), qPrintable(receipt));
    QVERIFY2(receipt.contains(QStringLiteral("https://taxcom.ru")), qPrintable(receipt));
    // The expected sign and document number are read from the answer the stub gave to this very
    // session id, so the test does not fix their values.
    const QVariantList properties = rig.server.answerTo(sessionIdOf(posts.constFirst()))
                                            .value(QStringLiteral("document"))
                                            .toMap()
                                            .value(QStringLiteral("data"))
                                            .toMap()
                                            .value(QStringLiteral("fiscprops"))
                                            .toList();
    QString fiscalSign;
    QString docNumber;
    for (const QVariant &property : properties) {
        const uint tag = property.toMap().value(QStringLiteral("tag")).toUInt();
        const QString value = property.toMap().value(QStringLiteral("value")).toString();
        if (tag == 1077)
            fiscalSign = value;
        else if (tag == 1040)
            docNumber = value;
    }
    // An empty text is contained in any other, so without these two checks the comparisons below
    // could pass or fail for no reason.
    QVERIFY(!fiscalSign.isEmpty());
    QVERIFY(!docNumber.isEmpty());
    // The receipt is logged once, by its document number and size, not by its content.
    const QByteArray printed = QJsonDocument(QJsonObject::fromVariantMap(
                                                     client.printed.at(0)
                                                             .constFirst()
                                                             .value<frprint::TextPrinterDocument>()
                                                             .toMap()))
                                       .toJson(QJsonDocument::Compact);
    // The size is that of the document as compact JSON, the form serialized just above, and not
    // the length of the printed text.
    QCOMPARE(log.count(QStringLiteral("Receipt of document %1 for the check %2 goes to the print "
                                      "service: %3 bytes")
                               .arg(docNumber, sessionIdOf(posts.constFirst()))
                               .arg(printed.size())),
             1);
    // The sign appears on the receipt but must stay out of the log.
    QVERIFY(!log.contains(fiscalSign));
    QVERIFY2(receipt.contains(QRegularExpression(QStringLiteral("ФП +%1\n").arg(fiscalSign))),
             qPrintable(receipt));
    QCOMPARE(receipt.count(fiscalSign), 2); // its line and the QR code
    QCOMPARE(client.executor.pendingChecks(), 0);
    // The file is removed on the print service's confirmation, which the client helper queues. The
    // check repeats, running the event loop, until that has arrived.
    QTRY_VERIFY(files(spool.pendingFolder()).isEmpty());
}

void TestCheckRegistration::compressedAnswersAreRead()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    // The requests accept gzip: a server may well use it.
    rig.server.script(TelvoServerExecutor::STATUS_PATH, StubHttpReply::usual().gzipped());
    rig.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::usual().gzipped());
    // A scripted reply serves one request to its path. The constructor's status read uses up the
    // first, and the registration number below shows that it was unpacked; the other waits for the
    // check.
    Client client;
    QVERIFY(!client.executor.regNumber().isEmpty());

    client.close(ServerRig::sale());

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 1);
    QCOMPARE(client.printed.count(), 1);
    QCOMPARE(client.executor.pendingChecks(), 0);
}

void TestCheckRegistration::answers_data()
{
    // posts is the number of tries made before close returns. It is 1 when the server answered in
    // JSON, even unusably, and 2 when no such answer came, since the client then repeats the post
    // at once. refused tells whether the check is given up after that.
    QTest::addColumn<StubHttpReply>("reply");
    QTest::addColumn<int>("posts");
    QTest::addColumn<bool>("refused");

    // A whole number other than 0 is the server's own verdict, so the check is set aside after
    // this single post.
    QTest::newRow("refused by the server") << StubHttpReply::json(
            {{QStringLiteral("document"),
              QVariantMap {{QStringLiteral("result"), 7},
                           {QStringLiteral("message"), QStringLiteral("bad sum")}}}})
                                           << 1 << true;
    // Not the server's word on the check: kept and sent again later, not at once.
    QTest::newRow("answer without a result")
            << StubHttpReply::json({{QStringLiteral("document"), QVariantMap()}}) << 1 << false;
    // Only a whole 0 registers: read as numbers, these would print a receipt of
    // document 0 and sign 0 for a check the server never took.
    const auto result = [](const QVariant &value) {
        return StubHttpReply::json(
                {{QStringLiteral("document"), QVariantMap {{QStringLiteral("result"), value}}}});
    };
    QTest::newRow("result as text") << result(QStringLiteral("0")) << 1 << false;
    QTest::newRow("result null") << result(QVariant()) << 1 << false;
    QTest::newRow("result true") << result(true) << 1 << false;
    QTest::newRow("result a fraction") << result(0.5) << 1 << false;
    QTest::newRow("result negative") << result(-1) << 1 << false;
    QTest::newRow("result a list") << result(QVariantList {0}) << 1 << false;
    QTest::newRow("not JSON") << StubHttpReply::raw("<html>proxy error</html>") << 2 << false;
    QTest::newRow("server error") << StubHttpReply::raw("{}", 500) << 2 << false;
    QTest::newRow("no answer") << StubHttpReply::hanging() << 2 << false;
}

void TestCheckRegistration::answers()
{
    QFETCH(StubHttpReply, reply);
    QFETCH(int, posts);
    QFETCH(bool, refused);

    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;
    CheckSpool spool;
    // One failure per expected post. With fewer, the immediate repeat would meet the stub's usual
    // answer and register the check.
    for (int i = 0; i < posts; ++i)
        rig.server.script(TelvoServerExecutor::CHECK_PATH, reply);
    LogCapture log;

    client.close(ServerRig::sale());

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), posts);
    // The repeat has to carry the id of the first post, by which the server can recognize a check
    // it already has.
    QCOMPARE(distinct(sessionIds(rig.server)), 1);
    QCOMPARE(client.printed.count(), 0);
    // Reported once per check even where two posts failed.
    QCOMPARE(log.count(QStringLiteral("did not register the check")), 1);
    // No event loop has run since close returned, so the resend timer cannot have fired yet. A
    // check that was not refused is therefore still waiting, in memory and on disk alike.
    QCOMPARE(client.executor.pendingChecks(), refused ? 0 : 1);
    QCOMPARE(files(spool.pendingFolder()).size(), refused ? 0 : 1);
    const QStringList setAside = files(spool.refusedFolder());
    QCOMPARE(setAside.size(), refused ? 1 : 0);
    if (refused) {
        const QVariantMap kept = readJson(QDir(spool.refusedFolder()).filePath(setAside.first()));
        // The server's answer is kept beside the refused check exactly as it came, so the reason
        // can still be read later.
        QCOMPARE(kept.value(QStringLiteral("answer")).toMap(),
                 QJsonDocument::fromJson(reply.body).object().toVariantMap());
        QCOMPARE(kept.value(QStringLiteral("sessionId")).toString(),
                 sessionIds(rig.server).first());
    }
}

void TestCheckRegistration::resentInOrderWithItsSessionIdUntilRegistered()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;
    // 503 does not say what became of the check, so it has to be sent again. These four replies
    // are used up before the stub registers anything.
    for (int i = 0; i < 4; ++i)
        rig.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::raw("{}", 503));

    client.close(ServerRig::sale(QStringLiteral("first")));
    client.close(ServerRig::sale(QStringLiteral("second")));
    QCOMPARE(client.executor.pendingChecks(), 2);
    // The second waits behind the first: only the first has been tried.
    QCOMPARE(distinct(sessionIds(rig.server)), 1);

    QTRY_COMPARE_WITH_TIMEOUT(client.printed.count(), 2, 15000);
    const QList<QVariantMap> registered = rig.server.registeredChecks();
    QCOMPARE(registered.size(), 2);
    // The cashier's name tells the checks apart, in the posted body as well as on the receipt.
    const auto cashier = [](const QVariantMap &body) {
        return body.value(QStringLiteral("document")).toMap().value(QStringLiteral("cashier"));
    };
    QCOMPARE(cashier(registered.at(0)).toString(), QStringLiteral("first"));
    QCOMPARE(cashier(registered.at(1)).toString(), QStringLiteral("second"));
    const QStringList ids = sessionIds(rig.server);
    QCOMPARE(distinct(ids), 2);
    // Four failed posts and the one that registered the check, all under one id: 4 + 1 = 5.
    QCOMPARE(ids.count(ids.first()), 5);
    QVERIFY(printedText(client.printed, 0).contains(QStringLiteral("first")));
    QVERIFY(printedText(client.printed, 1).contains(QStringLiteral("second")));
    QCOMPARE(client.executor.pendingChecks(), 0);
}

void TestCheckRegistration::turnedDownCheckIsSetAsideAndTheOthersGoOn_data()
{
    // refusal is what the stub replies; the other columns are what the file of the set-aside check
    // has to hold. An answer in JSON is kept as answer and other content as answerText. httpStatus
    // is 0 when the reply was no HTTP error, and an absent entry reads as 0 as well.
    QTest::addColumn<StubHttpReply>("refusal");
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("answerText");

    const QVariantMap explanation {
            {QStringLiteral("error"), QStringLiteral("the payments do not add up")}};
    QTest::newRow("bad request") << StubHttpReply::json(explanation, 400) << explanation << 400
                                 << QString();
    const QByteArray page = "<html>no such cashbox</html>";
    QTest::newRow("not found, a page")
            << StubHttpReply::raw(page, 404) << QVariantMap() << 404 << QString::fromLatin1(page);
    const QVariantMap noResult {{QStringLiteral("document"), QVariantMap()}};
    // Unlike a refusal with a number, this says nothing about the check itself. It still counts
    // towards the limit, because otherwise such a check would hold up those behind it without end.
    QTest::newRow("answer without a result")
            << StubHttpReply::json(noResult) << noResult << 0 << QString();
    const QVariantMap textResult {{QStringLiteral("document"),
                                   QVariantMap {{QStringLiteral("result"), QStringLiteral("0")}}}};
    QTest::newRow("result as text")
            << StubHttpReply::json(textResult) << textResult << 0 << QString();
}

void TestCheckRegistration::turnedDownCheckIsSetAsideAndTheOthersGoOn()
{
    QFETCH(StubHttpReply, refusal);
    QFETCH(QVariantMap, answer);
    QFETCH(int, httpStatus);
    QFETCH(QString, answerText);

    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    // Unlike a scripted reply, which is used up by one request, this applies to each try of a
    // check with the marker in its body. The cashier's name carries the marker, so the two good
    // checks pass.
    rig.server.refuseChecksContaining(QStringLiteral("turned-down"), refusal);
    Client client;
    CheckSpool spool;
    LogCapture log;

    client.close(ServerRig::sale(QStringLiteral("turned-down")));
    client.close(ServerRig::sale(QStringLiteral("first good")));
    client.close(ServerRig::sale(QStringLiteral("second good")));

    QTRY_COMPARE(client.printed.count(), 2);
    QVERIFY(printedText(client.printed, 0).contains(QStringLiteral("first good")));
    QVERIFY(printedText(client.printed, 1).contains(QStringLiteral("second good")));
    QCOMPARE(rig.server.registeredChecks().size(), 2);
    // Tried so many times, always ahead of the others, then set aside.
    const QStringList ids = sessionIds(rig.server);
    // With a limit of 3 the ids would be A, A, A, B, C: five in all, three of them A, the last A
    // at index 2. An A any later would mean that another check had overtaken it.
    QCOMPARE(ids.size(), Limit + 2);
    QCOMPARE(ids.count(ids.first()), Limit);
    QCOMPARE(ids.lastIndexOf(ids.first()), Limit - 1);
    QCOMPARE(client.executor.pendingChecks(), 0);
    QTRY_VERIFY(files(spool.pendingFolder()).isEmpty());
    const QStringList aside = files(spool.refusedFolder());
    QCOMPARE(aside.size(), 1);
    const QVariantMap kept = readJson(QDir(spool.refusedFolder()).filePath(aside.first()));
    QCOMPARE(kept.value(QStringLiteral("sessionId")).toString(), ids.first());
    QCOMPARE(kept.value(QStringLiteral("answer")).toMap(), answer);
    QCOMPARE(kept.value(QStringLiteral("httpStatus")).toInt(), httpStatus);
    QCOMPARE(kept.value(QStringLiteral("answerText")).toString(), answerText);
    QCOMPARE(kept.value(QStringLiteral("refusals")).toInt(), Limit);
    // Kept whole through every rewrite: the check and when it was closed.
    QVERIFY(!kept.value(QStringLiteral("closed")).toString().isEmpty());
    // fromMap has to give a check again, so the file holds enough to restore it and not merely to
    // name it.
    QVERIFY(fiscal::BaseCheck::fromMap(kept.value(QStringLiteral("check")).toMap()));
    QCOMPARE(log.count(QStringLiteral("is set aside")), 1);
}

void TestCheckRegistration::failedChecksKeepTheirPlace_data()
{
    // None of these tells what the server made of the check, so they must not count as refusals.
    // 408 and 429 are in the 4xx range like the bad request above, but they concern the request's
    // timing and rate, not the check.
    QTest::addColumn<StubHttpReply>("failure");

    QTest::newRow("server error") << StubHttpReply::raw("{}", 500);
    QTest::newRow("unavailable") << StubHttpReply::raw("<html>maintenance</html>", 503);
    QTest::newRow("request time-out") << StubHttpReply::raw("{}", 408);
    QTest::newRow("too many requests") << StubHttpReply::raw("{}", 429);
    QTest::newRow("not JSON") << StubHttpReply::raw("<html>proxy error</html>");
    QTest::newRow("connection dropped") << StubHttpReply::dropped();
}

void TestCheckRegistration::failedChecksKeepTheirPlace()
{
    QFETCH(StubHttpReply, failure);

    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    // Far more failures than refusals set a check aside.
    const int failures = 3 * Limit;
    // Scripted before the client exists, yet the constructor does not touch them, since its status
    // read goes to another path.
    for (int i = 0; i < failures; ++i)
        rig.server.script(TelvoServerExecutor::CHECK_PATH, failure);
    Client client;
    CheckSpool spool;

    client.close(ServerRig::sale(QStringLiteral("first")));
    client.close(ServerRig::sale(QStringLiteral("second")));

    QTRY_COMPARE_WITH_TIMEOUT(client.printed.count(), 2, 15000);
    QVERIFY(printedText(client.printed, 0).contains(QStringLiteral("first")));
    QVERIFY(printedText(client.printed, 1).contains(QStringLiteral("second")));
    const QStringList ids = sessionIds(rig.server);
    // With a limit of 3 there are 9 failures, so the first check is posted 10 times, at indexes 0
    // to 9, and the second comes after it. A client that counted failures as refusals would stop
    // at 3.
    QCOMPARE(ids.count(ids.first()), failures + 1);
    QCOMPARE(ids.lastIndexOf(ids.first()), failures);
    QVERIFY(files(spool.refusedFolder()).isEmpty());
}

void TestCheckRegistration::refusalsAreCountedAcrossARestart()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    rig.server.refuseChecksContaining(
            QStringLiteral("turned-down"),
            StubHttpReply::json({{QStringLiteral("error"), QStringLiteral("no")}}, 400));
    CheckSpool spool;
    {
        // This client lives in an inner scope: leaving it stands for the service's stop, after
        // which only the files in the spool remain.
        Client client;
        ServerTimings timing = ServerRig::fastTiming();
        // Three hours until the first resend, so this client makes one try and leaves the rest of
        // the count to its successor. Set after construction and before the check is closed, as
        // the delay is needed from then on.
        timing.resendFirstMs = Hours;
        ServerTimings::setCurrent(timing);
        client.close(ServerRig::sale(QStringLiteral("turned-down")));
        client.close(ServerRig::sale(QStringLiteral("good")));
        // Two checks but one post: the second waits behind the first, and a check turned down is
        // not repeated at once.
        QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 1);
    }
    const QStringList pending = files(spool.pendingFolder());
    QCOMPARE(pending.size(), 2);
    const QVariantMap first = readJson(QDir(spool.pendingFolder()).filePath(pending.first()));
    // Even a single refusal is written to the file; a count held in memory would start again from
    // 0 after a restart.
    QCOMPARE(first.value(QStringLiteral("refusals")).toInt(), 1);

    // The restarted service resends at once, as it usually would.
    ServerTimings::setCurrent(ServerRig::fastTiming());
    Client restarted;

    QTRY_COMPARE(restarted.printed.count(), 1);
    QVERIFY(printedText(restarted.printed, 0).contains(QStringLiteral("good")));
    const QStringList ids = sessionIds(rig.server);
    // The limit covers both clients together: one try before the restart and the limit less one
    // after it. With a limit of 3 that is 1 + 2.
    QCOMPARE(ids.count(ids.first()), Limit);
    QCOMPARE(files(spool.refusedFolder()).size(), 1);
    QTRY_VERIFY(files(spool.pendingFolder()).isEmpty());
}

void TestCheckRegistration::resendsNeedNoStatusRead_data()
{
    // Each row leaves one of the two ways short and puts the other off for three hours, so a check
    // that arrives has come by the short one.
    QTest::addColumn<int>("resendMs");
    QTest::addColumn<int>("knockMs");

    // Whichever comes first sends the check: the back-off, or the watch that sees the
    // server take connections again.
    QTest::newRow("back-off") << 20 << Hours;
    QTest::newRow("server's return") << Hours << 20;
}

void TestCheckRegistration::resendsNeedNoStatusRead()
{
    QFETCH(int, resendMs);
    QFETCH(int, knockMs);

    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    // Remembered because the settings name this port, and the stub has to come back on the same
    // one after it is closed.
    const quint16 port = rig.server.port();
    Client client;
    ServerTimings timing = ServerRig::fastTiming();
    // Both status timers are put off, so that a status read cannot be what gets the check sent.
    timing.testPeriodMs = Hours;
    timing.testRetryMs = Hours;
    timing.resendFirstMs = resendMs;
    timing.resendMaxMs = resendMs;
    timing.returnKnockMs = knockMs;
    ServerTimings::setCurrent(timing);
    // The constructor's read still ran on the fast timings. Reading again here, while the server
    // still answers, lets the client plan its next read by the new ones.
    client.executor.test();
    // From here on connections are refused, so the check fails without any answer from the server.
    rig.server.close();

    client.close(ServerRig::sale());
    QCOMPARE(client.executor.pendingChecks(), 1);
    QVERIFY(rig.server.listen(port));

    // The default wait is 5 seconds, far below the three hours of the delayed way, so that way
    // cannot pass the test by accident.
    QTRY_COMPARE(client.printed.count(), 1);
    QCOMPARE(rig.server.registeredChecks().size(), 1);
}

void TestCheckRegistration::answeringServerIsNotPressed()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;
    ServerTimings timing = ServerRig::fastTiming();
    timing.testPeriodMs = Hours;
    // The back-off is out of reach, so further posts within this test could only come from
    // knocking, which is set to 10 ms.
    timing.resendFirstMs = Hours;
    timing.returnKnockMs = 10;
    ServerTimings::setCurrent(timing);
    // Two failures cover the first try and its immediate repeat. A third post would meet the
    // stub's usual answer and register the check, which the counts at the end would show.
    rig.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::raw("{}", 503));
    rig.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::raw("{}", 503));

    client.close(ServerRig::sale());
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 2);

    // The server takes connections: knocking at it would only send the check again and
    // again; it waits out its back-off, and so do the checks behind it.
    client.close(ServerRig::sale(QStringLiteral("next")));
    // Time for about 30 knocks at 10 ms each, had the client taken to knocking.
    QTest::qWait(300);
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 2);
    QCOMPARE(client.executor.pendingChecks(), 2);
}

void TestCheckRegistration::noEndpointKeepsTheCheck()
{
    ServerRig rig;
    // The stub listens although the settings are empty, so the count of 0 below shows that the
    // client tried no address of its own.
    QVERIFY(rig.server.listen());
    ServerRig::setBusSettings({});
    Client client;
    LogCapture log;

    client.close(ServerRig::sale());

    // Counts all paths: without a server in the settings, not even the status is read.
    QCOMPARE(rig.server.requests().size(), 0);
    QVERIFY(log.contains(QStringLiteral("Invalid network policy")));
    QCOMPARE(client.executor.pendingChecks(), 1);

    // The settings name a server: the next search finds it.
    rig.pointAt();
    // The settings are changed under a running client, without a restart or another closed check,
    // so the client has to look them up again by itself.
    QTRY_COMPARE_WITH_TIMEOUT(client.printed.count(), 1, 10000);
    QCOMPARE(rig.server.registeredChecks().size(), 1);
}

void TestCheckRegistration::lostAnswerRegistersOnce()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;
    // The server registers the check, but its answer never arrives.
    rig.server.script(TelvoServerExecutor::CHECK_PATH,
                      StubHttpReply::usual().withKind(StubHttpReply::Hang));

    client.close(ServerRig::sale());

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 2);
    QCOMPARE(distinct(sessionIds(rig.server)), 1);
    // Two posts but one registered check: the stub knows the repeated session id. A new id for the
    // repeat would have registered the sale twice.
    QCOMPARE(rig.server.registeredChecks().size(), 1);
    QCOMPARE(client.printed.count(), 1);
    QCOMPARE(client.executor.pendingChecks(), 0);
}

void TestCheckRegistration::survivesARestart()
{
    ServerRig rig;
    QVERIFY(rig.server.listen());
    const quint16 port = rig.server.port();
    rig.pointAt();
    CheckSpool spool;
    {
        Client client;
        // Closed after the client has read the status, so the failure meets the checks and not the
        // start.
        rig.server.close();
        client.close(ServerRig::sale(QStringLiteral("first")));
        client.close(ServerRig::sale(QStringLiteral("second")));
        QCOMPARE(client.executor.pendingChecks(), 2);
    }
    const QStringList pending = files(spool.pendingFolder());
    QCOMPARE(pending.size(), 2);
    // The ids are read from disk between the two clients, as the only record of them while neither
    // is running.
    QStringList keptIds;
    for (const QString &file : pending)
        keptIds << readJson(QDir(spool.pendingFolder()).filePath(file))
                           .value(QStringLiteral("sessionId"))
                           .toString();
    QCOMPARE(keptIds.first().size(), SessionIdLength);

    QVERIFY(rig.server.listen(port));
    Client restarted;

    // In the order they were closed, each under the session id it was first sent with.
    QTRY_COMPARE(restarted.printed.count(), 2);
    // No post reached the stub while it was closed, so the whole list belongs to the restarted
    // client: one post per check, in the order of the files.
    QCOMPARE(sessionIds(rig.server), keptIds);
    QCOMPARE(rig.server.registeredChecks().size(), 2);
    QVERIFY(printedText(restarted.printed, 0).contains(QStringLiteral("first")));
    QVERIFY(printedText(restarted.printed, 1).contains(QStringLiteral("second")));
    QTRY_VERIFY(files(spool.pendingFolder()).isEmpty());
}

void TestCheckRegistration::checkOnItsWayAtTheStopIsKept()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    CheckSpool spool;
    {
        // A bare executor instead of the helper, which would read the status at once; no request
        // at all may reach the server here.
        TelvoServerExecutor executor;
        VornRelaydProxy closer;
        // Queued, so the signal merely posts an event. No event loop runs before the scope ends,
        // and Qt drops the events of a destroyed receiver, so the client does not see the check.
        QObject::connect(&closer, &VornRelaydProxy::registreCheck, &executor,
                         &TelvoServerExecutor::registreCheck, Qt::QueuedConnection);
        // Closed by the register and queued to the client, which stops before it gets it.
        QVERIFY(closer.registerCheck(ServerRig::sale()));
    }
    // The file was written by registerCheck itself, before the check was passed on, and so does
    // not depend on the client having received it.
    QCOMPARE(files(spool.pendingFolder()).size(), 1);
    QCOMPARE(rig.server.requests().size(), 0);
}

void TestCheckRegistration::unreadableFileIsMovedAside()
{
    ServerRig rig;
    CheckSpool spool;
    QVERIFY(QDir().mkpath(spool.pendingFolder()));
    QFile broken(QDir(spool.pendingFolder()).filePath(QStringLiteral("check-000000000001.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Cut off in the middle, as a write that did not finish would leave it; the name is a proper
    // one, so the client picks the file up.
    broken.write("{\"sessionId\": \"abc\", \"body\": ");
    broken.close();
    LogCapture log;

    // Creating the executor is enough to have the spool read, and the rig needs no listening
    // server for it.
    TelvoServerExecutor executor;

    QCOMPARE(executor.pendingChecks(), 0);
    QTRY_VERIFY(files(spool.pendingFolder()).isEmpty());
    // The file keeps its name in the other folder, and the unreadable content does not stop the
    // client from starting.
    QCOMPARE(files(spool.refusedFolder()), QStringList {QStringLiteral("check-000000000001.json")});
    QVERIFY(log.contains(QStringLiteral("cannot be read")));
}

void TestCheckRegistration::sameSaleTwiceIsTwoChecks()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;

    client.close(ServerRig::sale());
    client.close(ServerRig::sale());

    const QStringList ids = sessionIds(rig.server);
    QCOMPARE(ids.size(), 2);
    // The two sales have equal contents, so the id must come from the closing and not from the
    // content. With equal ids the server would take the second sale for a repeat of the first.
    QVERIFY(ids.at(0) != ids.at(1));
    QCOMPARE(rig.server.registeredChecks().size(), 2);
    QCOMPARE(client.printed.count(), 2);
}

void TestCheckRegistration::receipts_data()
{
    // present and absent are texts the receipt must and must not hold. logged is a piece of the
    // log line with the OFD's INN and whether it was recognized; when empty, the log is not looked
    // at.
    QTest::addColumn<bool>("correction");
    QTest::addColumn<QString>("ofdInn");
    QTest::addColumn<StubHttpReply>("reply");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("logged");

    QTest::newRow("sale, known OFD")
            << false << "7704211201" << StubHttpReply::usual()
            << QStringList {QStringLiteral("КАССОВЫЙ ЧЕК"), QStringLiteral("ПРИХОД"),
                            QStringLiteral("САЙТ ОФД"), QStringLiteral("https://taxcom.ru")}
            << QStringList {QStringLiteral("КОРРЕКЦИИ")} << "7704211201 true";
    QTest::newRow("sale, unknown OFD")
            << false << "1234567890" << StubHttpReply::usual()
            << QStringList {QStringLiteral("Молоко 3,2%")}
            << QStringList {QStringLiteral("САЙТ ОФД")} << "1234567890 false";
    // A correction shows the sums it holds and no change.
    QTest::newRow("correction") << true << "7704211201" << StubHttpReply::usual()
                                << QStringList {QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ"),
                                                QStringLiteral("=100.00")}
                                << QStringList {QStringLiteral("САЙТ ОФД"),
                                                QStringLiteral("ПОЛУЧЕНО"), QStringLiteral("СДАЧА")}
                                << QString();
    QTest::newRow("correction, no fiscal properties")
            << true << "7704211201"
            << StubHttpReply::json(
                       {{QStringLiteral("document"), QVariantMap {{QStringLiteral("result"), 0}}}})
            << QStringList {QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ"), QStringLiteral("=100.00")}
            << QStringList {QStringLiteral("=0.00"), QStringLiteral("ПОЛУЧЕНО"),
                            QStringLiteral("СДАЧА")}
            << QString();
    // Without the answer's properties the receipt still goes out, without positions.
    QTest::newRow("no fiscal properties")
            << false << "7704211201"
            << StubHttpReply::json(
                       {{QStringLiteral("document"), QVariantMap {{QStringLiteral("result"), 0}}}})
            << QStringList {QStringLiteral("КАССОВЫЙ ЧЕК"), QStringLiteral("ООО \"РОМАШКА\"")}
            << QStringList {QStringLiteral("Молоко")} << QString();
}

void TestCheckRegistration::receipts()
{
    QFETCH(bool, correction);
    QFETCH(QString, ofdInn);
    QFETCH(StubHttpReply, reply);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QString, logged);

    ServerRig rig;
    QVariantMap status = FiscalServerStub::sampleCashboxStatus();
    // Replaced before the client exists, because the client reads the cashbox status in its
    // constructor and makes the receipt from it.
    status.insert(QStringLiteral("ofdInn"), ofdInn);
    rig.server.setCashboxStatus(status);
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;
    // Scripted for the check path only, so the status read is not affected.
    rig.server.script(TelvoServerExecutor::CHECK_PATH, reply);
    LogCapture log;

    client.close(correction ? ServerRig::correction() : ServerRig::sale());

    QCOMPARE(client.printed.count(), 1);
    const QString receipt = printedText(client.printed, 0);
    for (const QString &text : present)
        QVERIFY2(receipt.contains(text), qPrintable(text + QLatin1Char('\n') + receipt));
    for (const QString &text : absent)
        QVERIFY2(!receipt.contains(text), qPrintable(text + QLatin1Char('\n') + receipt));
    if (!logged.isEmpty())
        QVERIFY(log.contains(logged));
}

void TestCheckRegistration::globalEndpointIsReadBeforeEachCheck()
{
    ServerRig rig;
    QVERIFY2(rig.start(RemoteServerSettings::Global), qPrintable(rig.server.errorString()));
    Client client;

    client.close(ServerRig::sale());
    client.close(ServerRig::sale());

    QStringList paths;
    for (const StubHttpRequest &request : rig.server.requests())
        paths << request.path;
    const QString status = TelvoServerExecutor::STATUS_PATH;
    const QString check = TelvoServerExecutor::CHECK_PATH;
    // The first status comes from the constructor, then a status and a check for each of the two
    // closings: 1 + 2 * 2 = 5. The local endpoint goes without the read before a check.
    QCOMPARE(paths, (QStringList {status, status, check, status, check}));
    QCOMPARE(client.printed.count(), 2);
}

void TestCheckRegistration::checkWaitsForTheStatusRead()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;
    rig.server.script(TelvoServerExecutor::STATUS_PATH, StubHttpReply::usual().after(500));
    // The status answer takes 500 ms and this fires after 50. test waits in an event loop of its
    // own, so the check is closed in the middle of that wait.
    QTimer::singleShot(50, &client.executor, [&client] { client.close(ServerRig::sale()); });

    client.executor.test();

    // The check arrived during the status read and was not sent inside its wait.
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 0);
    QCOMPARE(client.executor.pendingChecks(), 1);
    QTRY_COMPARE(client.printed.count(), 1);
}

void TestCheckRegistration::statusReadWaitsForTheCheck()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;
    ServerTimings timing = ServerRig::fastTiming();
    timing.testPeriodMs = 100;
    ServerTimings::setCurrent(timing);
    // Plans the next timed read by the new period of 100 ms; the constructor had still used ten
    // minutes.
    client.executor.test();
    // An answer after 600 ms leaves room for the 100 ms timer to fire during the wait, and it
    // stays below the client's limit of 1500 ms.
    rig.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::usual().after(600));

    client.close(ServerRig::sale());

    // The timer's read fell into the check's wait and was put off until it ended.
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 2);
    QCOMPARE(rig.server.registeredChecks().size(), 1);
    QTRY_VERIFY(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH) > 1);
}

void TestCheckRegistration::nullCheckIsIgnored()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    Client client;

    // A null check is turned away before it is kept or passed on, so close returns false and
    // neither a file nor a post results.
    QVERIFY(!ServerRig::close(client.executor, fiscal::PBaseCheck()));

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 0);
    QCOMPARE(client.executor.pendingChecks(), 0);
}

// A registered check stays on disk, with the server's answer, until the print service has
// its receipt; the receipts go one at a time, in the order of registration.
void TestCheckRegistration::receiptIsKeptUntilTheBusHasIt()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    CheckSpool spool;
    Client client;
    // Stops the automatic confirmation; from here the test decides when the bus has taken a
    // receipt.
    client.busDelivers = false;

    client.close(ServerRig::sale());

    QCOMPARE(rig.server.registeredChecks().size(), 1);
    QCOMPARE(client.printed.count(), 1);
    // The two counts are separate: a registered check is no longer pending, although its file
    // stays in the pending folder until the receipt is delivered.
    QCOMPARE(client.executor.pendingChecks(), 0);
    QCOMPARE(client.executor.undeliveredReceipts(), 1);
    const QStringList kept = files(spool.pendingFolder());
    QCOMPARE(kept.size(), 1);
    const QVariantMap onDisk = readJson(QDir(spool.pendingFolder()).filePath(kept.first()));
    QVERIFY(onDisk.contains(QStringLiteral("registered")));
    QCOMPARE(onDisk.value(QStringLiteral("answer")).toMap(),
             rig.server.answerTo(client.receiptIds.first()));

    // The next check's receipt waits its turn behind the first.
    client.close(ServerRig::sale(QStringLiteral("next")));
    QCOMPARE(rig.server.registeredChecks().size(), 2);
    QCOMPARE(client.printed.count(), 1);
    // Reported by a direct call, so the next receipt is handed on before the call returns and can
    // be checked without waiting.
    client.report(client.receiptIds.first(), Confirmed);
    QCOMPARE(client.printed.count(), 2);
    QVERIFY(printedText(client.printed, 1).contains(QStringLiteral("next")));
    // The first file has gone with its confirmation, and the one left belongs to the second check.
    QCOMPARE(files(spool.pendingFolder()).size(), 1);
    client.report(client.receiptIds.constLast(), Confirmed);
    QVERIFY(files(spool.pendingFolder()).isEmpty());
    QCOMPARE(client.executor.undeliveredReceipts(), 0);
    // One post per check: waiting for the print service does not send a check to the server again.
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 2);
}

void TestCheckRegistration::registeredCheckIsNotSentAgainAfterARestart()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    CheckSpool spool;
    QString receipt;
    {
        Client client;
        // Without a confirmation the registered check is still on disk when this client goes.
        client.busDelivers = false;
        client.close(ServerRig::sale());
        QCOMPARE(client.printed.count(), 1);
        receipt = printedText(client.printed, 0);
    }
    QCOMPARE(files(spool.pendingFolder()).size(), 1);

    Client restarted;
    // Counted without waiting, as the constructor's status read is enough to hand on the kept
    // receipt.
    QCOMPARE(restarted.printed.count(), 1);
    // Made again from the check and the answer in the file, the receipt has to read exactly as the
    // first one did.
    QCOMPARE(printedText(restarted.printed, 0), receipt);
    QTRY_VERIFY(files(spool.pendingFolder()).isEmpty());
    // Still the post of the first client: a check that carries its answer on disk goes to the
    // printer, not to the server.
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 1);
}

void TestCheckRegistration::receiptIsOwedUntilPrintedOrRefused()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    rig.server.refuseChecksContaining(
            QStringLiteral("refused"),
            StubHttpReply::json(
                    {{QStringLiteral("document"), QVariantMap {{QStringLiteral("result"), 3}}}}));
    // Owed by checks of the tests before, whose clients are gone.
    const int before = OwedReceipts::count();
    // Created after the count was taken, so that the differences below are due to this client's
    // checks.
    Client client;
    client.busDelivers = false;

    client.close(ServerRig::sale());
    QCOMPARE(client.printed.count(), 1);
    QCOMPARE(OwedReceipts::count(), before + 1);
    // The server's refusal leaves nothing to wait for.
    client.close(ServerRig::sale(QStringLiteral("refused")));
    QCOMPARE(files(CheckSpool().refusedFolder()).size(), 1);
    QCOMPARE(OwedReceipts::count(), before + 1);
    // Once the bus has the receipt, it is the last one kept.
    client.report(client.receiptIds.first(), Confirmed);
    QCOMPARE(OwedReceipts::count(), before);
    frprint::TextPrinterDocument kept;
    QVERIFY(LastReceipt::load(kept));
    // Compared as whole documents, so the stored receipt has to come back from its file without
    // loss.
    QCOMPARE(kept, client.printed.constFirst().constFirst().value<frprint::TextPrinterDocument>());
}

void TestCheckRegistration::stoppedClientSendsNothing()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    CheckSpool spool;
    Client client;
    client.executor.stop();
    // Taken after the stop as a base, since the constructor has already read the status.
    const int statusReads = rig.server.requestCount(TelvoServerExecutor::STATUS_PATH);

    client.close(ServerRig::sale());
    client.executor.test();
    // A report of a failed delivery for an id the client does not know must not bring it to print
    // either.
    client.report(QStringLiteral("whatever"), 1, NotDelivered);

    // Longer than the rig's slowest resend of 40 ms, so a timer that had survived the stop would
    // have fired by now.
    QTest::qWait(100);
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 0);
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), statusReads);
    QCOMPARE(client.printed.count(), 0);
    // The register still keeps the check on disk, so the next start of the service can send it.
    QCOMPARE(files(spool.pendingFolder()).size(), 1);
}

void TestCheckRegistration::failedReplyIsLoggedInPartWithoutCredentials()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    const FiscalServerStub::Account account = rig.server.account();
    // Basic authorization is the Base64 text of user and password joined by a colon, so the log
    // has to be searched for this form as well as for the plain password.
    const QByteArray token
            = (account.user + QLatin1Char(':') + account.password).toUtf8().toBase64();
    // A proxy's error page that echoes the request, headers and all, and then some.
    const QByteArray page = "<html><pre>POST /fiscalCheck.json HTTP/1.1\r\nAuthorization: Basic "
                            + token + "\r\n{\"password\": \"" + account.password.toUtf8()
                            + "\"}</pre>" + QByteArray(5 * 1024 * 1024, 'x') + "</html>";
    // Two replies, for the first post and its immediate repeat; both failures have to be logged in
    // the same careful way.
    rig.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::raw(page, 502));
    rig.server.script(TelvoServerExecutor::CHECK_PATH, StubHttpReply::raw(page, 502));
    Client client;
    LogCapture log;

    client.close(ServerRig::sale());

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::CHECK_PATH), 2);
    const QStringList failures = log.messages().filter(QStringLiteral("request failed"));
    QCOMPARE(failures.size(), 2);
    for (const QString &line : failures) {
        // 4096 characters against a page of more than five million: the line may quote its
        // beginning but not the whole.
        QVERIFY2(line.size() < 4096, qPrintable(QString::number(line.size())));
        QVERIFY(line.contains(QStringLiteral("Authorization: Basic ***")));
        QVERIFY(line.contains(QStringLiteral("bytes in all")));
    }
    // Covers the entire log of this check, not just the two failure lines, since other messages
    // could repeat the request too.
    for (const QString &line : log.messages()) {
        QVERIFY(!line.contains(QString::fromLatin1(token)));
        QVERIFY(!line.contains(account.password));
    }
}

// Runs on a QCoreApplication: the tests need an event loop for timers and sockets but no display.
QTEST_GUILESS_MAIN(TestCheckRegistration)
#include "tst_checkregistration.moc"
