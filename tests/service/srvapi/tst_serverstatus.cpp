// The remote-server client reads the cashbox status: which endpoint it asks, what
// the request carries, what it keeps and publishes, when it asks again, and how it
// fails.

#include "serverrig.h"

#include "support/logcapture.h"
#include "support/testcertificates.h"

#include "frtasks/fscdevicestate.h"
#include "relayd/relaydmetatypes.h"
#include "relayd/relaydobject.h"
#include "taxpapers/regdata.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The expected value is built from the same sample map that the stub serves, through
// setBeutyMap(), so a test compares parsed data with parsed data.
fiscal::RegData sampleRegData()
{
    fiscal::RegData regData;
    regData.setBeutyMap(FiscalServerStub::sampleCashboxStatus());
    return regData;
}

// Builds one endpoint's three settings: prefix "local" gives localIP, localHttps and localPort.
// The Https entry holds the scheme as text, "http" or "https", not a flag. Maps for two prefixes
// have no key in common and can be merged.
QVariantMap endpoint(const QString &prefix, const QString &host, const QString &scheme, int port)
{
    return {{prefix + QStringLiteral("IP"), host},
            {prefix + QStringLiteral("Https"), scheme},
            {prefix + QStringLiteral("Port"), port}};
}

} // namespace

class TestServerStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests; init() runs before each test function and again before each data
    // row.
    void initTestCase();
    void init();

    void readsAndPublishesTheStatus();
    void requestCarriesTheAccount_data();
    void requestCarriesTheAccount();
    void endpointChoice_data();
    void endpointChoice();
    void searchKeepsTheEndpointThatAnswered();
    void failedReadKeepsWhatIsKnown_data();
    void failedReadKeepsWhatIsKnown();
    void nextReadAfterSuccessAndFailure();
    void requestIsAbortedAtItsTimeLimit();
    void tls_data();
    void tls();
    void credentialsStayOutOfTheLog();
    void clearTextCredentialsWarnedOnce_data();
    void clearTextCredentialsWarnedOnce();
};

void TestServerStatus::initTestCase()
{
    // The spies keep the arguments of publishObject as QVariant, and value<bus::RelaydObject>()
    // reads them back, so the bus types have to be known to the meta-type system first.
    bus::registerMetaTypes();
}

void TestServerStatus::init()
{
    // The current device state is shared by the whole process. Without this reset a status read by
    // one test would still be in the snapshot of the next, and a read that stored nothing could
    // pass.
    FscDeviceState::setCurrent(FscDeviceState());
}

// Follows one good read to its three results: the executor's own state, the process-wide snapshot
// and the object published for the bus.
void TestServerStatus::readsAndPublishesTheStatus()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    TelvoServerExecutor executor;
    QSignalSpy published(&executor, &TelvoServerExecutor::publishObject);

    // test() returns when the read is over, so the results are checked straight after it, without
    // waiting for events.
    executor.test();

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 1);
    const StubHttpRequest request = rig.server.requests().constFirst();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.headers.value("accept-encoding"), QByteArray("gzip"));
    const fiscal::RegData expected = sampleRegData();
    QCOMPARE(executor.regNumber(), expected.regNumeber());
    QCOMPARE(executor.fullState().regData(), expected);
    QCOMPARE(FscDeviceState::snapshot().fullState(), executor.fullState());
    // A fixed number beside the comparisons with parsed data: those would also hold if both sides
    // had lost the cycle number. The cast gives both arguments the same type, which QCOMPARE
    // needs.
    QCOMPARE(executor.fullState().cycleNumber(), quint16(12));

    // One read gives one object; a second signal would mean that the same status was published
    // twice.
    QCOMPARE(published.count(), 1);
    const auto object = published.constFirst().constFirst().value<bus::RelaydObject>();
    QCOMPARE(object.name(), fiscal::RegData::BUS_OBJECT_NAME);
    QCOMPARE(object.content(), expected.toMap());
    QCOMPARE(object.publisher(), QStringLiteral("zunder"));
    // The object is stored but not permanent, two separate flags, and carries a uid of its own.
    QVERIFY(object.isStored());
    QVERIFY(!object.isPermanent());
    QVERIFY(!object.uid().isEmpty());
}

void TestServerStatus::requestCarriesTheAccount_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("innSetting");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("inn");

    // The client id is expected in the query in each row, the INN only in the rows where something
    // is left of it after trimming.
    const QStringList clientOnly = {QStringLiteral("clientid")};
    const QStringList both = {QStringLiteral("clientid"), QStringLiteral("inn")};
    QTest::newRow("no INN") << "client-42"
                            << "cashier-01"
                            << "s3cret" << QString() << clientOnly << QString();
    QTest::newRow("INN trimmed") << "client-42"
                                 << "cashier-01"
                                 << "s3cret"
                                 << "  7707083893 " << both << "7707083893";
    QTest::newRow("blank INN") << "client-42"
                               << "cashier-01"
                               << "s3cret"
                               << "   " << clientOnly << QString();
    // These texts contain the characters that separate parts of a URL, a query or the credentials,
    // and letters outside ASCII. Sent without escaping, "a&b=c d" would arrive as clientid "a" and
    // a further key "b". The colon in the password is allowed: Basic credentials are split at the
    // first colon.
    QTest::newRow("texts taken literally") << "a&b=c d+e%f/ё?#"
                                           << "кассир@1:x"
                                           << "p:w@/#?%&= ё"
                                           << "7707083893" << both << "7707083893";
}

// Checks the request from both sides: field by field as the stub received it, and by the stub's
// own account check, which must let it through.
void TestServerStatus::requestCarriesTheAccount()
{
    QFETCH(QString, clientId);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, innSetting);
    QFETCH(QStringList, keys);
    QFETCH(QString, inn);

    ServerRig rig;
    // The stub gets the INN as it should arrive, trimmed, while the settings below get it as
    // typed. The account is set before rig.settings() is called, and the client id and password
    // are not set again below.
    rig.server.setAccount({user.section(QLatin1Char(':'), 0, 0), password, clientId, inn});
    QVERIFY(rig.server.listen());
    RemoteServerSettings settings = rig.settings();
    // A user name with a colon cannot travel in Basic authentication; the part before it does.
    settings.cashier = user.section(QLatin1Char(':'), 0, 0);
    // The raw text goes in, blanks included: trimming is the client's work, and the row tells what
    // must come out.
    settings.inn = innSetting;
    ServerRig::setBusSettings(settings.applyTo({}));
    TelvoServerExecutor executor;

    executor.test();

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 1);
    const StubHttpRequest request = rig.server.requests().constFirst();
    // The whole list of keys is compared, so an "inn" key with an empty value fails the rows that
    // expect clientid alone.
    QCOMPARE(request.queryKeys(), keys);
    QCOMPARE(request.queryValue(QStringLiteral("clientid")), clientId);
    QCOMPARE(request.queryValue(QStringLiteral("inn")), inn);
    QString sentUser;
    QString sentPassword;
    QVERIFY(request.basicCredentials(&sentUser, &sentPassword));
    QCOMPARE(sentUser, settings.cashier);
    QCOMPARE(sentPassword, password);
    // The stub answers only a request that matches its account.
    QCOMPARE(executor.regNumber(), sampleRegData().regNumeber());
}

// The last two columns are the requests expected at each server. A local endpoint without a usable
// host, scheme or port is passed over and the global one is asked in its place.
void TestServerStatus::endpointChoice_data()
{
    QTest::addColumn<QString>("localHost");
    QTest::addColumn<QString>("localScheme");
    QTest::addColumn<bool>("localPortZero");
    QTest::addColumn<bool>("global");
    QTest::addColumn<int>("localRequests");
    QTest::addColumn<int>("globalRequests");

    // The scheme is in capitals here and in lower case in the next row: both spellings must work.
    QTest::newRow("local only") << "127.0.0.1"
                                << "HTTP" << false << false << 1 << 0;
    QTest::newRow("local first") << "127.0.0.1"
                                 << "http" << false << true << 1 << 0;
    QTest::newRow("global only") << QString() << QString() << false << true << 0 << 1;
    // A host of blanks counts as no host.
    QTest::newRow("blank local host") << "  "
                                      << "http" << false << true << 0 << 1;
    QTest::newRow("empty local scheme") << "127.0.0.1" << QString() << false << true << 0 << 1;
    QTest::newRow("local port 0") << "127.0.0.1"
                                  << "http" << true << true << 0 << 1;
    QTest::newRow("neither") << QString() << QString() << false << false << 0 << 0;
}

// Two stubs listen in each row, even where the settings name one or none, so a request sent to the
// wrong server is counted and not just lost.
void TestServerStatus::endpointChoice()
{
    QFETCH(QString, localHost);
    QFETCH(QString, localScheme);
    QFETCH(bool, localPortZero);
    QFETCH(bool, global);
    QFETCH(int, localRequests);
    QFETCH(int, globalRequests);

    ServerRig rig;
    FiscalServerStub globalServer;
    QVERIFY(rig.server.listen());
    QVERIFY(globalServer.listen());
    QVariantMap content = rig.settings().applyTo({});
    // The local keys are present in each row, at times with empty values, while the global keys
    // are left out altogether when there is no global endpoint.
    QVariantMap fsSettings = endpoint(QStringLiteral("local"), localHost, localScheme,
                                      localPortZero ? 0 : rig.server.port());
    if (global)
        fsSettings.insert(endpoint(QStringLiteral("global"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("HTTP"), globalServer.port()));
    // Replaces the fsSettings entry as a whole and leaves the other settings as the rig made them.
    content.insert(QStringLiteral("fsSettings"), fsSettings);
    ServerRig::setBusSettings(content);
    TelvoServerExecutor executor;

    executor.test();

    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), localRequests);
    QCOMPARE(globalServer.requestCount(TelvoServerExecutor::STATUS_PATH), globalRequests);
    // A number is known exactly when one of the servers was asked. In the row "neither" the sum is
    // 0 and the number must stay empty.
    QCOMPARE(executor.regNumber().isEmpty(), localRequests + globalRequests == 0);
}

// Four reads in a row on one executor, which remembers between them which endpoint answered. The
// counts of both stubs after each read show where it went.
void TestServerStatus::searchKeepsTheEndpointThatAnswered()
{
    ServerRig rig;
    FiscalServerStub globalServer;
    QVERIFY(rig.server.listen());
    QVERIFY(globalServer.listen());
    QVariantMap content = rig.settings().applyTo({});
    QVariantMap fsSettings = endpoint(QStringLiteral("local"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("http"), rig.server.port());
    fsSettings.insert(endpoint(QStringLiteral("global"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("http"), globalServer.port()));
    content.insert(QStringLiteral("fsSettings"), fsSettings);
    ServerRig::setBusSettings(content);
    TelvoServerExecutor executor;

    // One scripted reply serves one request: the local server fails the first read and would
    // answer normally from then on.
    rig.server.script(TelvoServerExecutor::STATUS_PATH,
                      StubHttpReply::raw("down for maintenance", 503));
    executor.test();
    // Both servers were asked within a single test(): the 503 of the local one sent the search on
    // to the global one.
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 1);
    QCOMPARE(globalServer.requestCount(TelvoServerExecutor::STATUS_PATH), 1);

    // The global endpoint answered: only it is asked until it fails.
    executor.test();
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 1);
    QCOMPARE(globalServer.requestCount(TelvoServerExecutor::STATUS_PATH), 2);

    // The remembered endpoint is now gone. This read fails without trying the local server, whose
    // count stays at 1; the search starts again only with the next read.
    globalServer.close();
    executor.test();
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 1);

    // After a failure the search starts over with the local endpoint.
    executor.test();
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 2);
}

// The rows cover an HTTP error, a refused login, bodies that cannot be used although they arrived
// whole, and connections that break or stay silent.
void TestServerStatus::failedReadKeepsWhatIsKnown_data()
{
    QTest::addColumn<StubHttpReply>("reply");
    QTest::addColumn<bool>("wrongPassword");

    QTest::newRow("server error") << StubHttpReply::raw("{}", 500) << false;
    // The reply itself is a normal one; the stub refuses because its password is changed after the
    // first, good read.
    QTest::newRow("wrong password") << StubHttpReply::usual() << true;
    QTest::newRow("not JSON") << StubHttpReply::raw("<html>busy</html>") << false;
    QTest::newRow("no cashboxStatus")
            << StubHttpReply::json({{QStringLiteral("status"), QStringLiteral("ok")}}) << false;
    // The key is there, but a number stands where the object should be, so checking for the key
    // alone is not enough.
    QTest::newRow("cashboxStatus not an object")
            << StubHttpReply::json({{QStringLiteral("cashboxStatus"), 5}}) << false;
    QTest::newRow("connection dropped") << StubHttpReply::dropped() << false;
    QTest::newRow("no answer") << StubHttpReply::hanging() << false;
    QTest::newRow("body cut short")
            << StubHttpReply::usual().withKind(StubHttpReply::CutShort) << false;
}

// A good read comes first, so that there is something to lose. The failed read after it must
// change neither the executor nor the snapshot, and must publish nothing.
void TestServerStatus::failedReadKeepsWhatIsKnown()
{
    QFETCH(StubHttpReply, reply);
    QFETCH(bool, wrongPassword);

    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    TelvoServerExecutor executor;
    QSignalSpy published(&executor, &TelvoServerExecutor::publishObject);
    executor.test();
    QCOMPARE(published.count(), 1);
    // A copy, taken before the failure, to compare with afterwards.
    const FscFullState known = executor.fullState();

    // Twice: a client may repeat a request whose reused connection was dropped.
    rig.server.script(TelvoServerExecutor::STATUS_PATH, reply);
    rig.server.script(TelvoServerExecutor::STATUS_PATH, reply);
    if (wrongPassword) {
        FiscalServerStub::Account account = rig.server.account();
        account.password = QStringLiteral("changed");
        rig.server.setAccount(account);
    }
    // From here on a normal reply carries an empty status. If one were accepted by mistake, the
    // state would change and the comparison would show it.
    rig.server.setCashboxStatus({});
    executor.test();

    // At least 2: one good read and one failed. A repeated request after a dropped connection
    // makes it 3.
    QVERIFY(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH) >= 2);
    QCOMPARE(executor.fullState(), known);
    QCOMPARE(FscDeviceState::snapshot().fullState(), known);
    // Still the single signal of the first read.
    QCOMPARE(published.count(), 1);
}

// The time to the next read depends on the outcome: testRetryMs after a failure, testPeriodMs
// after a success.
void TestServerStatus::nextReadAfterSuccessAndFailure()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    TelvoServerExecutor executor;
    ServerTimings timing = ServerRig::fastTiming();
    // The two intervals are far apart, 0.2 s and 60 s, so a request within the test's time can
    // only be a retry.
    timing.testRetryMs = 200;
    timing.testPeriodMs = 60000;
    ServerTimings::setCurrent(timing);

    // Three failures: the direct call below takes the first and two retries take the others. The
    // third retry, request number 4, finds no script and gets the normal answer.
    for (int i = 0; i < 3; ++i)
        rig.server.script(TelvoServerExecutor::STATUS_PATH, StubHttpReply::raw("{}", 500));
    executor.test();
    // Two more failures, each retried soon, then the answer that ends the retries.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 4, 10000);
    QCOMPARE(executor.regNumber(), sampleRegData().regNumeber());
    // 5 × 200 ms is one second, time enough for several retries if the success had not ended them.
    QTest::qWait(5 * timing.testRetryMs);
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 4);
}

void TestServerStatus::requestIsAbortedAtItsTimeLimit()
{
    ServerRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    TelvoServerExecutor executor;
    ServerTimings timing = ServerRig::fastTiming();
    // The stub holds the request without an answer, so this limit of 300 ms is what ends test().
    timing.statusWaitMs = 300;
    ServerTimings::setCurrent(timing);
    rig.server.script(TelvoServerExecutor::STATUS_PATH, StubHttpReply::hanging());

    executor.test();

    // The request did reach the server, so the empty number below comes from the time limit and
    // not from a failed connection.
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), 1);
    QVERIFY(executor.regNumber().isEmpty());
    // The client gave the request up: its connection is closed, not left hanging.
    QTRY_COMPARE(rig.server.openConnections(), 0);
}

// A server is accepted when its certificate leads to a CA that the client trusts.
void TestServerStatus::tls_data()
{
    QTest::addColumn<bool>("caSigned");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("certificate of the trusted CA") << true << true << true;
    // The certificate is the same kind as in the row above; only the client's trust in its CA is
    // missing.
    QTest::newRow("CA not trusted") << true << false << false;
    // Trusting the test CA must not open the way to a certificate that this CA did not sign.
    QTest::newRow("self-signed certificate") << false << true << false;
}

void TestServerStatus::tls()
{
    QFETCH(bool, caSigned);
    QFETCH(bool, trustTestCa);
    QFETCH(bool, accepted);

    TestCertificates certificates;
    QVERIFY2(certificates.generate(), qPrintable(certificates.errorString()));
    ServerRig rig;
    QVERIFY2(caSigned ? rig.server.listenTls(certificates.serverCertificate(),
                                             certificates.serverKey())
                      : rig.server.listenTls(certificates.untrustedCertificate(),
                                             certificates.untrustedKey()),
             qPrintable(rig.server.errorString()));
    RemoteServerSettings settings = rig.settings();
    // The scheme in the settings selects TLS; the rig's other settings stay as they are.
    settings.scheme = QStringLiteral("https");
    ServerRig::setBusSettings(settings.applyTo({}));
    TelvoServerExecutor executor;
    // Has to come before the read, since the handshake takes place within test(). Without it the
    // executor does not know the test CA.
    if (trustTestCa)
        executor.setCaCertificatesForTest({certificates.caCertificate()});
    LogCapture log;

    executor.test();

    // In a refused row the number must be empty, in an accepted one it must be there.
    QCOMPARE(executor.regNumber().isEmpty(), !accepted);
    // A refused certificate ends the exchange before any request is made.
    QCOMPARE(rig.server.requestCount(TelvoServerExecutor::STATUS_PATH), accepted ? 1 : 0);
    if (!accepted)
        QVERIFY(log.contains(QStringLiteral("SslHandshakeFailedError")));
}

// Runs a good read, a failed read and a sale, so that the log holds the messages of success, of
// failure and of closing a receipt, then searches each line for the credentials.
void TestServerStatus::credentialsStayOutOfTheLog()
{
    ServerRig rig;
    FiscalServerStub::Account account = rig.server.account();
    // Letters outside ASCII make the encoding count: the Base64 form below is built from the UTF-8
    // bytes.
    account.password = QStringLiteral("Pa55-секрет");
    rig.server.setAccount(account);
    QVERIFY2(rig.start(), qPrintable(rig.server.errorString()));
    TelvoServerExecutor executor;
    LogCapture log;

    executor.test();
    rig.server.script(TelvoServerExecutor::STATUS_PATH,
                      StubHttpReply::raw("{\"error\":\"busy\"}", 500));
    executor.test();
    QVERIFY(ServerRig::close(executor, ServerRig::sale()));

    // The request's address must be in the log. This also proves that the capture works; with an
    // empty log the checks below would pass for nothing.
    QVERIFY(log.contains(QStringLiteral("http://127.0.0.1:%1/cashboxstatus.json?clientid=")
                                 .arg(rig.server.port())));
    // The text that Basic authentication encodes, "user:password". Its Base64 form can be turned
    // back at once, so it must stay out of the log just like the password itself.
    const QByteArray basic = (account.user + QLatin1Char(':') + account.password).toUtf8();
    for (const QString &line : log.messages()) {
        QVERIFY2(!line.contains(account.password), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromLatin1(basic.toBase64())), qPrintable(line));
        // A user name followed by "@" would mean that the address was logged with its credentials
        // part.
        QVERIFY2(!line.contains(account.user + QLatin1Char('@')), qPrintable(line));
    }
}

void TestServerStatus::clearTextCredentialsWarnedOnce_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("warnings");

    // 192.0.2.1 is reserved for documentation: nothing answers there.
    QTest::newRow("plain HTTP to another host") << "192.0.2.1"
                                                << "http" << 1;
    // The same host as above, but the credentials travel encrypted, so there is nothing to warn
    // of.
    QTest::newRow("HTTPS to another host") << "192.0.2.1"
                                           << "https" << 0;
    // On loopback the credentials do not leave the machine, so plain HTTP brings no warning.
    QTest::newRow("plain HTTP on loopback") << "127.0.0.1"
                                            << "http" << 0;
}

void TestServerStatus::clearTextCredentialsWarnedOnce()
{
    QFETCH(QString, host);
    QFETCH(QString, scheme);
    QFETCH(int, warnings);

    ServerRig rig;
    QVERIFY(rig.server.listen());
    RemoteServerSettings settings = rig.settings();
    settings.host = host;
    settings.scheme = scheme;
    ServerRig::setBusSettings(settings.applyTo({}));
    TelvoServerExecutor executor;
    ServerTimings timing = ServerRig::fastTiming();
    // Nothing answers at the documentation address, so each read there may last to its limit; 200
    // ms keeps the two reads short.
    timing.statusWaitMs = 200;
    ServerTimings::setCurrent(timing);
    LogCapture log;

    // Two reads with the same settings: the expected count of 1 shows that the second one does not
    // repeat the warning.
    executor.test();
    executor.test();

    QCOMPARE(log.count(QStringLiteral("over plain HTTP")), warnings);
}

QTEST_GUILESS_MAIN(TestServerStatus)
#include "tst_serverstatus.moc"
