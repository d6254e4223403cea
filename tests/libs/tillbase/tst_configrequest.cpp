// The fiscal-server manager's settings request against the loopback processing server:
// what the request carries, which answers pass, how every failure ends (always in exactly
// one of the two signals, after getConfig has returned) and what reaches the log.

#include "support/jsontrip.h"
#include "support/logcapture.h"
#include "support/processingserverstub.h"
#include "support/testcertificates.h"

#include "tillbase/appsession.h"
#include "tillbase/processingsrvaccessmgr.h"
#include "tillbase/tilltimings.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using taxgate::ProcessingSrvAccessMgr;
using till::HttpsAccessManager;

namespace {

// Far beyond any answer; the manager's own time-out ends every request before it.
constexpr int WaitMs = 60000;
// For the requests that are to run out of time.
constexpr int ShortTimeoutMs = 500;
// A failure is scripted for the retries of the network stack too.
constexpr int ScriptedTimes = 10;
// A numeric address needs no name lookup. The same text is searched for in error descriptions that
// have to name the server.
const QString Loopback = QStringLiteral("127.0.0.1");

// Changes the timings for the whole process. Tests call it before getConfig(), and init() puts the
// defaults back before the next test or row.
void shortenRequestTimeout()
{
    till::TillTimings timings;
    timings.requestTimeoutMs = ShortTimeoutMs;
    till::TillTimings::setCurrent(timings);
}

// What one getConfig came to.
struct Outcome
{
    int loaded = 0;
    int errors = 0;
    // True when a signal had already come by the time getConfig() returned, which the manager must
    // not let happen.
    bool beforeReturn = false;
    // The argument of the first signal, be it the settings or the error. Stays empty when no
    // signal came.
    QVariantMap map;

    // One answer and no error gives 1, and so does the reverse. Silence gives 0 and a double
    // signal at least 2, so both fail.
    bool single() const { return loaded + errors == 1 && !beforeReturn; }
    // Reads 0 when the map has no result code, so a test that expects a code other than 0 also
    // notices a missing one.
    int code() const { return map.value(HttpsAccessManager::RESULT_CODE_KEY).toInt(); }
    QVariant description() const { return map.value(HttpsAccessManager::RESULT_DESCRIPTION_KEY); }
};

// Sends one request and waits until its outcome is settled. Both spies are connected before the
// call, so even a signal emitted inside getConfig() is counted.
Outcome runGetConfig(ProcessingSrvAccessMgr &manager)
{
    QSignalSpy loaded(&manager, &ProcessingSrvAccessMgr::settingsDataLoaded);
    QSignalSpy failed(&manager, &ProcessingSrvAccessMgr::error);
    manager.getConfig();
    Outcome outcome;
    // Read before the event loop gets to run; whatever the spies hold here was emitted during the
    // call itself.
    outcome.beforeReturn = !loaded.isEmpty() || !failed.isEmpty();
    // The outcome tells when nothing came.
    (void)QTest::qWaitFor([&] { return !loaded.isEmpty() || !failed.isEmpty(); }, WaitMs);
    // Room for a second signal, which must not come.
    QTest::qWait(100);
    outcome.loaded = loaded.count();
    outcome.errors = failed.count();
    // If both signals came, the settings are taken, but single() is false then and the test still
    // fails.
    const QSignalSpy &first = loaded.isEmpty() ? failed : loaded;
    // The first constFirst() picks the earliest emission, the second its first argument.
    if (!first.isEmpty())
        outcome.map = first.constFirst().constFirst().toMap();
    return outcome;
}

// Changes the session of the whole process, which the manager reads for its requests. Starting
// from the current session leaves its other fields alone.
void useAccount(const ProcessingServerStub::Account &account)
{
    till::AppSession session = till::AppSession::currentSession();
    session.setLogin(account.login);
    session.setPassword(account.password);
    session.setOwnSerial(account.ownSerial);
    till::AppSession::setCurrentSession(session);
}

// Works on its own copy, so a shared base map can be varied from row to row. An existing key is
// replaced.
QVariantMap withKey(QVariantMap map, const QString &key, const QVariant &value)
{
    map.insert(key, value);
    return map;
}

} // namespace

// Each test has its own stub server and manager. The certificates, the current session and the
// timings are shared; init() resets the last two.
class TestConfigRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void answerPassesAsSent_data();
    void answerPassesAsSent();
    void requestCarriesTheCurrentSession();
    void failures_data();
    void failures();
    void tls_data();
    void tls();
    void noRequestWithoutAddressOrLogin_data();
    void noRequestWithoutAddressOrLogin();
    void passwordNeverLogged();
    void plainHttpWarnedOncePerServer();
    void requestsRunSideBySide();
    void destroyedWhileWaiting();
    void destroyedByItsOwnSignal_data();
    void destroyedByItsOwnSignal();

private:
    // A server with the test CA's certificate and a manager that trusts that CA.
    bool startTls(ProcessingServerStub &server, ProcessingSrvAccessMgr &manager);
    // Call it after the server has begun to listen, since it takes over the server's port. Tests
    // call it again on the same manager to switch to another server.
    void pointAt(ProcessingSrvAccessMgr &manager, const ProcessingServerStub &server,
                 const QString &scheme);

    // Generated once in initTestCase() and used by the TLS tests from then on.
    TestCertificates m_certificates;
};

// When this fails, Qt Test runs none of the tests, so they can rely on the certificates being
// there.
void TestConfigRequest::initTestCase()
{
    QVERIFY2(m_certificates.generate(), qPrintable(m_certificates.errorString()));
}

// Runs before each test and each data row. Without it a changed login or the short time-out of one
// row would carry over into the next.
void TestConfigRequest::init()
{
    useAccount(ProcessingServerStub::sampleAccount());
    till::TillTimings::setCurrent(till::TillTimings());
}

bool TestConfigRequest::startTls(ProcessingServerStub &server, ProcessingSrvAccessMgr &manager)
{
    // Listening comes first because pointAt() reads the port. On false the manager is left
    // untouched and the reason is in server.errorString().
    if (!server.listenTls(m_certificates.serverCertificate(), m_certificates.serverKey()))
        return false;
    pointAt(manager, server, QStringLiteral("https"));
    manager.setCaCertificatesForTest({m_certificates.caCertificate()});
    return true;
}

void TestConfigRequest::pointAt(ProcessingSrvAccessMgr &manager, const ProcessingServerStub &server,
                                const QString &scheme)
{
    manager.setHost(Loopback);
    manager.setPort(server.port());
    manager.setScheme(scheme);
}

void TestConfigRequest::answerPassesAsSent_data()
{
    QTest::addColumn<QVariantMap>("config");

    // A server entry without "connectionParams": leaving the key out is allowed, while a wrong
    // type under it is refused in failures_data().
    const QVariantMap bare {{QStringLiteral("name"), QStringLiteral("kkm-1")}};
    QTest::newRow("two INNs and a server") << ProcessingServerStub::sampleConfig();
    QTest::newRow("no INN and no server") << ProcessingServerStub::configOf({}, {});
    QTest::newRow("server without connection parameters")
            << ProcessingServerStub::configOf({QStringLiteral("7707083893")}, {bare});
    // A resultCode of 0 is not a refusal, and keys the manager does not know have to reach the
    // receiver as well.
    QTest::newRow("keys beyond the known ones and result 0") << withKey(
            withKey(ProcessingServerStub::sampleConfig(), QStringLiteral("resultCode"), 0),
            QStringLiteral("validUntil"), QStringLiteral("2030-01-01"));
    // The INN needs more than 32 bits, hence the LL suffix. Text and number are both accepted as
    // list entries.
    QTest::newRow("INN as a number")
            << QVariantMap {{QStringLiteral("allowedInns"), QVariantList {7707083893LL}},
                            {QStringLiteral("allowedKkmServers"), QVariantList()}};
}

void TestConfigRequest::answerPassesAsSent()
{
    QFETCH(QVariantMap, config);

    ProcessingServerStub server;
    ProcessingSrvAccessMgr manager;
    QVERIFY2(startTls(server, manager), qPrintable(server.errorString()));
    server.setConfig(config);

    const Outcome outcome = runGetConfig(manager);

    QVERIFY(outcome.single());
    QCOMPARE(outcome.loaded, 1);
    // The answer travelled as JSON, so the expected map goes through throughJson() as well before
    // the two are compared.
    QCOMPARE(outcome.map, throughJson(config));
}

void TestConfigRequest::requestCarriesTheCurrentSession()
{
    // Texts that break a URL or a header when they are not encoded.
    const ProcessingServerStub::Account account {QStringLiteral("кассир@1 /?#"),
                                                 QStringLiteral("p:w@/#?%&= ё"),
                                                 QStringLiteral("a&b=c d+e%f/ё?#")};
    ProcessingServerStub server;
    server.setAccount(account);
    ProcessingSrvAccessMgr manager;
    QVERIFY2(startTls(server, manager), qPrintable(server.errorString()));

    // The session of the moment is sent, not the one when the manager was made.
    useAccount(account);
    // The manager was made while the sample account from init() was current, so the server sees
    // the new login only if the session is read at the time of the request.
    const Outcome outcome = runGetConfig(manager);

    QCOMPARE(outcome.loaded, 1);
    QCOMPARE(server.requestCount(ProcessingServerStub::CONFIG_PATH), 1);
    const StubHttpRequest request = server.requests().constFirst();
    QCOMPARE(request.method, QByteArray("GET"));
    // The serial is the one query key, so neither login nor password travels in the URL. A serial
    // sent raw would also show here: its & would end the value after "a" and start a second key
    // "b".
    QCOMPARE(request.queryKeys(), QStringList {QStringLiteral("ownSerial")});
    QCOMPARE(request.queryValue(QStringLiteral("ownSerial")), account.ownSerial);
    QString login;
    QString password;
    // Basic authentication joins login and password with a colon and the first colon separates
    // them. The colon in this password therefore does no harm, while one in the login is refused
    // before sending.
    QVERIFY(request.basicCredentials(&login, &password));
    QCOMPARE(login, account.login);
    QCOMPARE(password, account.password);
    QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));

    // The server still expects the first account. Only the client's session changes, so a 401
    // shows that the second request read the session anew.
    ProcessingServerStub::Account other = account;
    other.password = QStringLiteral("changed");
    useAccount(other);
    const Outcome refused = runGetConfig(manager);
    QCOMPARE(refused.errors, 1);
    QCOMPARE(refused.map.value(HttpsAccessManager::HTTP_STATUS_KEY).toInt(), 401);
}

void TestConfigRequest::failures_data()
{
    QTest::addColumn<StubHttpReply>("reply");
    QTest::addColumn<bool>("shortTimeout");
    QTest::addColumn<int>("code");
    // Null: the error has no description. Otherwise a part of it.
    QTest::addColumn<QString>("text");
    // 0: no HTTP answer came.
    QTest::addColumn<int>("httpStatus");

    const QString blocked = QStringLiteral("Учётная запись заблокирована");
    const QString inns = QStringLiteral("allowedInns");
    const QString servers = QStringLiteral("allowedKkmServers");
    const QVariantMap noInn = ProcessingServerStub::configOf({}, {});
    // The server's own code and text are handed through as they are, next to the HTTP status.
    QTest::newRow("error with text")
            << ProcessingServerStub::failure(500, 17, blocked) << false << 17 << blocked << 500;
    QTest::newRow("error without text")
            << ProcessingServerStub::failure(500, 17) << false << 17 << QString() << 500;
    // With no code in the answer, the manager's own ServerRefused is used in its place.
    QTest::newRow("error object without code")
            << StubHttpReply::json({}, 503) << false << int(HttpsAccessManager::ServerRefused)
            << QString() << 503;
    // Without a JSON body there is no text from the server either, so the description has to give
    // the HTTP status.
    QTest::newRow("HTTP error without JSON")
            << StubHttpReply::raw("<html>Bad Gateway</html>", 502) << false
            << int(HttpsAccessManager::ServerRefused) << QStringLiteral("502") << 502;
    // HTTP success does not decide the matter: a resultCode other than 0 in a 200 answer is still
    // an error, and its status stays 200.
    QTest::newRow("refusal in a 200 answer") << StubHttpReply::json(
            {{QStringLiteral("resultCode"), 5}, {QStringLiteral("resultDescription"), blocked}})
                                             << false << 5 << blocked << 200;
    QTest::newRow("unreadable JSON")
            << StubHttpReply::raw("{\"allowedInns\": [", 200) << false
            << int(HttpsAccessManager::UnreadableAnswer) << Loopback << 200;
    QTest::newRow("JSON that is no object")
            << StubHttpReply::raw("[]", 200) << false << int(HttpsAccessManager::UnreadableAnswer)
            << Loopback << 200;
    // From here on the JSON is readable but has the wrong shape, and the description must contain
    // the key at fault.
    QTest::newRow("no INN list") << StubHttpReply::json({{servers, QVariantList()}}) << false
                                 << int(HttpsAccessManager::UnreadableAnswer) << inns << 200;
    QTest::newRow("INN list that is no list")
            << StubHttpReply::json(withKey(noInn, inns, QStringLiteral("7707083893"))) << false
            << int(HttpsAccessManager::UnreadableAnswer) << inns << 200;
    // An entry of the list may be a text or a number, as the passing rows show, but not an object.
    QTest::newRow("INN that is an object") << StubHttpReply::json(withKey(
            noInn, inns, QVariantList {QVariantMap {{QStringLiteral("inn"), QStringLiteral("1")}}}))
                                           << false << int(HttpsAccessManager::UnreadableAnswer)
                                           << inns << 200;
    QTest::newRow("no server list") << StubHttpReply::json({{inns, QVariantList()}}) << false
                                    << int(HttpsAccessManager::UnreadableAnswer) << servers << 200;
    QTest::newRow("server that is no object")
            << StubHttpReply::json(
                       withKey(noInn, servers, QVariantList {QStringLiteral("fs.example.com")}))
            << false << int(HttpsAccessManager::UnreadableAnswer) << servers << 200;
    QTest::newRow("connection parameters that are no object")
            << StubHttpReply::json(
                       withKey(noInn, servers,
                               QVariantList {QVariantMap {{QStringLiteral("connectionParams"),
                                                           QStringLiteral("fs.example.com:443")}}}))
            << false << int(HttpsAccessManager::UnreadableAnswer)
            << QStringLiteral("connectionParams") << 200;
    // The padding alone reaches the limit, and the text around it takes the body past it. The JSON
    // is well formed, so size is the sole reason for the refusal. The error is expected to carry
    // no HTTP status, and the description names the limit.
    QTest::newRow("answer too large") << StubHttpReply::raw(
            "{\"pad\": \"" + QByteArray(int(HttpsAccessManager::MAX_ANSWER_BYTES), 'x') + "\"}")
                                      << false << int(HttpsAccessManager::UnreadableAnswer)
                                      << QString::number(HttpsAccessManager::MAX_ANSWER_BYTES) << 0;
    // A GET whose connection drops is sent again a few times before it fails.
    QTest::newRow("connection dropped every time")
            << StubHttpReply::dropped() << false << int(HttpsAccessManager::Unreachable) << Loopback
            << 0;
    QTest::newRow("no answer") << StubHttpReply::hanging() << true
                               << int(HttpsAccessManager::TimedOut) << Loopback << 0;
    // An answer that stops half-way must end by time-out rather than as unreadable JSON, hence the
    // short time-out.
    QTest::newRow("answer cut short") << StubHttpReply::json(ProcessingServerStub::sampleConfig())
                                                 .withKind(StubHttpReply::CutShort)
                                      << true << int(HttpsAccessManager::TimedOut) << Loopback << 0;
}

void TestConfigRequest::failures()
{
    QFETCH(StubHttpReply, reply);
    QFETCH(bool, shortTimeout);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, httpStatus);

    ProcessingServerStub server;
    ProcessingSrvAccessMgr manager;
    QVERIFY2(startTls(server, manager), qPrintable(server.errorString()));
    if (shortTimeout)
        shortenRequestTimeout();
    // Scripts the same reply for repeated attempts, so that a retry does not meet the stub's usual
    // good answer and turn the failure into a success.
    for (int i = 0; i < ScriptedTimes; ++i)
        server.script(ProcessingServerStub::CONFIG_PATH, reply);

    const Outcome outcome = runGetConfig(manager);

    QVERIFY(outcome.single());
    QCOMPARE(outcome.errors, 1);
    QCOMPARE(outcome.code(), code);
    // isNull() rather than isEmpty(): a null text in the table means that the description key
    // itself must be missing.
    if (text.isNull())
        QVERIFY(!outcome.map.contains(HttpsAccessManager::RESULT_DESCRIPTION_KEY));
    else
        QVERIFY2(outcome.description().toString().contains(text),
                 qPrintable(outcome.description().toString()));
    // A map without the status key reads as 0, which is how the rows without an HTTP answer are
    // written.
    QCOMPARE(outcome.map.value(HttpsAccessManager::HTTP_STATUS_KEY).toInt(), httpStatus);
}

void TestConfigRequest::tls_data()
{
    // caSigned picks the certificate the server shows, caTrusted whether the manager is given the
    // test CA. An answer is expected only when both hold.
    QTest::addColumn<bool>("caSigned");
    QTest::addColumn<bool>("caTrusted");
    QTest::addColumn<bool>("answered");

    QTest::newRow("certificate of a trusted CA") << true << true << true;
    QTest::newRow("certificate of an unknown CA") << true << false << false;
    // The test CA is trusted here, so the refusal is due to the certificate itself and not to a
    // missing CA.
    QTest::newRow("self-signed certificate") << false << true << false;
}

void TestConfigRequest::tls()
{
    QFETCH(bool, caSigned);
    QFETCH(bool, caTrusted);
    QFETCH(bool, answered);

    ProcessingServerStub server;
    QVERIFY2(caSigned ? server.listenTls(m_certificates.serverCertificate(),
                                         m_certificates.serverKey())
                      : server.listenTls(m_certificates.untrustedCertificate(),
                                         m_certificates.untrustedKey()),
             qPrintable(server.errorString()));
    ProcessingSrvAccessMgr manager;
    // Upper case on purpose: the scheme has to be recognised whatever its case.
    pointAt(manager, server, QStringLiteral("HTTPS"));
    if (caTrusted)
        manager.setCaCertificatesForTest({m_certificates.caCertificate()});

    const Outcome outcome = runGetConfig(manager);

    QVERIFY(outcome.single());
    // The refused rows must have no settings signal; single() has already made sure that exactly
    // one signal came, so theirs was the error.
    QCOMPARE(outcome.loaded, answered ? 1 : 0);
    if (answered)
        return;
    QCOMPARE(outcome.code(), int(HttpsAccessManager::TlsRefused));
    QVERIFY(outcome.description().toString().contains(Loopback));
    // A refused certificate ends the exchange before the credentials leave.
    QCOMPARE(server.requestCount(ProcessingServerStub::CONFIG_PATH), 0);
}

void TestConfigRequest::noRequestWithoutAddressOrLogin_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("code");

    const QString http = QStringLiteral("http");
    const QString login = ProcessingServerStub::sampleAccount().login;
    // Stored as int because Qt Test requires a row's value to have exactly the type of its column.
    const int noAddress = HttpsAccessManager::NoAddress;
    QTest::newRow("no host") << QString() << http << login << noAddress;
    QTest::newRow("blank host") << QStringLiteral("  ") << http << login << noAddress;
    // A host field may hold a host alone; a path behind it is refused, not cut off.
    QTest::newRow("host with a path")
            << QStringLiteral("127.0.0.1/api") << http << login << noAddress;
    QTest::newRow("another scheme") << Loopback << QStringLiteral("ftp") << login << noAddress;
    // The address is good here and the login is not: with a colon in it, the server would split
    // login and password at the wrong place.
    QTest::newRow("login with a colon")
            << Loopback << http << QStringLiteral("cashier:1") << int(HttpsAccessManager::BadLogin);
}

void TestConfigRequest::noRequestWithoutAddressOrLogin()
{
    QFETCH(QString, host);
    QFETCH(QString, scheme);
    QFETCH(QString, login);
    QFETCH(int, code);

    ProcessingServerStub server;
    // The server really listens, so a request sent by mistake would arrive and be counted below.
    QVERIFY(server.listen());
    ProcessingSrvAccessMgr manager;
    pointAt(manager, server, scheme);
    // Must follow pointAt(), which sets the loopback address and would overwrite the host from the
    // row.
    manager.setHost(host);
    ProcessingServerStub::Account account = ProcessingServerStub::sampleAccount();
    account.login = login;
    useAccount(account);

    const Outcome outcome = runGetConfig(manager);

    // Even though nothing is sent, the error has to come after getConfig() has returned, as with a
    // failed request.
    QVERIFY(outcome.single());
    QCOMPARE(outcome.errors, 1);
    QCOMPARE(outcome.code(), code);
    QVERIFY(!outcome.description().toString().isEmpty());
    QCOMPARE(server.requestCount(ProcessingServerStub::CONFIG_PATH), 0);
}

void TestConfigRequest::passwordNeverLogged()
{
    const ProcessingServerStub::Account account = ProcessingServerStub::sampleAccount();
    // The form in which Basic authentication carries login and password. Base64 is easily turned
    // back, so the log must not contain it either.
    const QString credentials = QString::fromLatin1(
            (account.login + QLatin1Char(':') + account.password).toUtf8().toBase64());
    // Made before server and manager, so that messages from their setup are captured too.
    LogCapture log;
    ProcessingServerStub server;
    ProcessingSrvAccessMgr manager;
    QVERIFY2(startTls(server, manager), qPrintable(server.errorString()));

    // Four exchanges follow, each of which may log in its own way: a good answer, an error from
    // the server, a time-out and a request over plain HTTP.
    QCOMPARE(runGetConfig(manager).loaded, 1);
    server.script(ProcessingServerStub::CONFIG_PATH,
                  ProcessingServerStub::failure(500, 17, QStringLiteral("blocked")));
    QCOMPARE(runGetConfig(manager).errors, 1);
    server.script(ProcessingServerStub::CONFIG_PATH, StubHttpReply::hanging());
    shortenRequestTimeout();
    QCOMPARE(runGetConfig(manager).code(), int(HttpsAccessManager::TimedOut));
    // Puts the defaults back within the test, so that the plain request does not have to finish in
    // half a second.
    till::TillTimings::setCurrent(till::TillTimings());
    ProcessingServerStub plain;
    QVERIFY(plain.listen());
    pointAt(manager, plain, QStringLiteral("http"));
    QCOMPARE(runGetConfig(manager).loaded, 1);

    // Proves that the requests were logged and captured at all. Without it the checks below would
    // also pass on an empty log.
    QVERIFY(log.contains(QStringLiteral("https://127.0.0.1:%1%2")
                                 .arg(server.port())
                                 .arg(ProcessingServerStub::CONFIG_PATH)));
    for (const QString &message : log.messages()) {
        QVERIFY2(!message.contains(account.password), qPrintable(message));
        // The whole password would not be found if some of its characters were escaped, so a plain
        // ASCII piece is looked for as well.
        QVERIFY2(!message.contains(QStringLiteral("Pa55")), qPrintable(message));
        QVERIFY2(!message.contains(credentials), qPrintable(message));
        // Login followed by @ is how a URL with credentials in it would begin.
        QVERIFY2(!message.contains(account.login + QLatin1Char('@')), qPrintable(message));
    }
}

void TestConfigRequest::plainHttpWarnedOncePerServer()
{
    const QString warning = QStringLiteral("plain HTTP");
    LogCapture log;
    ProcessingServerStub plain;
    QVERIFY(plain.listen());
    ProcessingServerStub secure;
    ProcessingSrvAccessMgr manager;
    QVERIFY2(startTls(secure, manager), qPrintable(secure.errorString()));

    // A request over TLS comes first and must not produce the warning.
    QCOMPARE(runGetConfig(manager).loaded, 1);
    QCOMPARE(log.count(warning), 0);

    pointAt(manager, plain, QStringLiteral("http"));
    QCOMPARE(runGetConfig(manager).loaded, 1);
    // The same manager asks the same server a second time, and the count of warnings has to stay
    // at one.
    QCOMPARE(runGetConfig(manager).loaded, 1);
    QCOMPARE(log.count(warning), 1);
    QVERIFY(log.contains(QStringLiteral("127.0.0.1:%1").arg(plain.port())));
}

void TestConfigRequest::requestsRunSideBySide()
{
    ProcessingServerStub server;
    ProcessingSrvAccessMgr manager;
    QVERIFY2(startTls(server, manager), qPrintable(server.errorString()));
    // Holds back the first scripted answer by 300 ms, so the two requests overlap and the second
    // may well finish first.
    server.script(ProcessingServerStub::CONFIG_PATH, StubHttpReply::usual().after(300));
    QSignalSpy loaded(&manager, &ProcessingSrvAccessMgr::settingsDataLoaded);
    QSignalSpy failed(&manager, &ProcessingSrvAccessMgr::error);

    // The second call is made before the event loop runs again, while the first request is still
    // open. Neither may replace or cancel the other.
    manager.getConfig();
    manager.getConfig();

    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, WaitMs);
    // Leaves time for a third signal, which the exact count after it would show.
    QTest::qWait(100);
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(server.requestCount(ProcessingServerStub::CONFIG_PATH), 2);
}

void TestConfigRequest::destroyedWhileWaiting()
{
    ProcessingServerStub server;
    auto manager = std::make_unique<ProcessingSrvAccessMgr>();
    QVERIFY2(startTls(server, *manager), qPrintable(server.errorString()));
    server.script(ProcessingServerStub::CONFIG_PATH, StubHttpReply::hanging());
    // A receiver that outlives the manager, so the connections do not end because the listener has
    // gone.
    QObject listener;
    int signalled = 0;
    connect(manager.get(), &ProcessingSrvAccessMgr::settingsDataLoaded, &listener,
            [&signalled] { ++signalled; });
    connect(manager.get(), &ProcessingSrvAccessMgr::error, &listener,
            [&signalled] { ++signalled; });

    manager->getConfig();
    // Waits until the request has reached the server. Destroying the manager earlier would test a
    // request that was never sent.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(ProcessingServerStub::CONFIG_PATH), 1, WaitMs);
    manager.reset();

    // The request is given up: its connection closes.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, WaitMs);
    // The connection is closed by now; a late signal would still have time to arrive before the
    // count is read.
    QTest::qWait(100);
    QCOMPARE(signalled, 0);
}

void TestConfigRequest::destroyedByItsOwnSignal_data()
{
    // The rows take the different ways in which a request can end, since each may emit its signal
    // from another place in the manager.
    QTest::addColumn<StubHttpReply>("reply");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("answer") << StubHttpReply::usual() << true;
    QTest::newRow("error answer") << ProcessingServerStub::failure(500, 17) << false;
    QTest::newRow("connection dropped every time") << StubHttpReply::dropped() << false;
    QTest::newRow("time-out") << StubHttpReply::hanging() << false;
    // One byte more than the limit.
    QTest::newRow("answer too large")
            << StubHttpReply::raw(QByteArray(int(HttpsAccessManager::MAX_ANSWER_BYTES) + 1, ' '))
            << false;
}

void TestConfigRequest::destroyedByItsOwnSignal()
{
    QFETCH(StubHttpReply, reply);
    QFETCH(bool, loaded);

    ProcessingServerStub server;
    // QPointer turns null when the object is deleted, whoever deletes it. The test uses this to
    // see that a handler has run.
    QPointer<ProcessingSrvAccessMgr> manager = new ProcessingSrvAccessMgr;
    QVERIFY2(startTls(server, *manager), qPrintable(server.errorString()));
    if (reply.kind == StubHttpReply::Hang)
        shortenRequestTimeout();
    // As in failures(), repeated attempts need the same reply. In the "answer" row the extra
    // replies go unused.
    for (int i = 0; i < ScriptedTimes; ++i)
        server.script(ProcessingServerStub::CONFIG_PATH, reply);
    int answers = 0;
    int errors = 0;
    // As a page would that goes away with what it was told.
    connect(manager, &ProcessingSrvAccessMgr::settingsDataLoaded, manager, [&] {
        // Counts first and then deletes the manager while its signal is still being emitted. The
        // manager's code must therefore not touch its own members after emitting.
        ++answers;
        delete manager;
    });
    connect(manager, &ProcessingSrvAccessMgr::error, manager, [&] {
        ++errors;
        delete manager;
    });

    manager->getConfig();

    // Only the two handlers delete the manager, so a null pointer means that one of the signals
    // has come.
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), WaitMs);
    // Lets events left over from the finished request run, which is when a use of the deleted
    // manager would show.
    QTest::qWait(100);
    QCOMPARE(answers, loaded ? 1 : 0);
    QCOMPARE(errors, loaded ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestConfigRequest)
#include "tst_configrequest.moc"
