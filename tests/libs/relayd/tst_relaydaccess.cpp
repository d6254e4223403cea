/*
 * Runs a broker and plays both sides against it: one bus client with the installation's account,
 * and clients that lack a usable one. initTestCase() publishes the genuine "settings.zunder"
 * through m_program, and each test ends by loading it back through that same client, so a foreign
 * write that got through shows up there. The tests share the broker and this stored object, so a
 * test that changes the object must put it back. Intruder speaks plain MQTT through libmosquitto
 * and records the login result and the topics it receives, while the last test uses a full bus
 * client with a bad account file.
 */
#include "testbusclient.h"

#include "relayd/relaydaddress.h"
#include "relayd/relaydobject.h"
#include "support/environmentoverride.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <mosquitto.h>
#include <sys/stat.h>

using bus::RelaydObject;

namespace {

// Bounds each single wait, not a whole test: Intruder::serveUntil() starts a new deadline on every
// call.
constexpr int BusWaitMs = 10000;

const QString SettingsName = QStringLiteral("settings.zunder");
const QString OutsiderUser = QStringLiteral("nobody");
const QString OutsiderPassword = QStringLiteral("outsider-password");

// The content the broker must hold whenever a test begins or ends; expectGenuineSettings()
// compares the whole map with it.
QVariantMap genuineSettings()
{
    return {{QStringLiteral("host"), QStringLiteral("fiscal.example")},
            {QStringLiteral("remoteCashierPsw"), QStringLiteral("cashier-secret")}};
}

// A bare MQTT client, as any account of the computer could run one: it logs in with
// whatever it is given, follows relayd/obj/#, and tries to put its own
// "settings.zunder" there.
class Intruder
{
public:
    Intruder(const QString &user, const QString &password)
    {
        // With a null id and a clean session, no subscriptions carry over from one data row to the
        // next. The last argument is the pointer that the static callbacks cast back to this
        // object.
        m_client = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(m_client, &Intruder::onConnect);
        mosquitto_message_callback_set(m_client, &Intruder::onMessage);
        // An empty user sends no credentials at all, which is what the "anonymous" row needs.
        if (!user.isEmpty()) {
            mosquitto_username_pw_set(m_client, user.toUtf8().constData(),
                                      password.toUtf8().constData());
        }
    }
    ~Intruder()
    {
        mosquitto_disconnect(m_client);
        mosquitto_destroy(m_client);
    }

    // The broker's answer to the login: 0 when it let the client in.
    int connect()
    {
        const bus::RelaydAddress address = bus::RelaydAddress::fromEnvironment();
        if (mosquitto_connect(m_client, QFile::encodeName(address.host()).constData(),
                              address.port(), 10)
            != MOSQ_ERR_SUCCESS)
            return -1;
        // mosquitto_connect() only sends the login; the answer is taken in while the loop runs.
        // m_connack starts at -1, so 0, the code for success, also ends the wait.
        serveUntil([this] { return m_connack >= 0; });
        return m_connack;
    }

    // Follows every object, publishes a forged retained "settings.zunder", then
    // sends a marker to its own corner and waits for it: the broker handles one
    // client's packets in order, so whatever relayd/obj/# would hand over has
    // arrived by then.
    bool tryToReadAndReplace()
    {
        const QByteArray forged
                = QJsonDocument(
                          QJsonObject {
                                  {QStringLiteral("name"), SettingsName},
                                  {QStringLiteral("content"),
                                   QJsonObject {{QStringLiteral("host"), QStringLiteral("evil")}}},
                                  {QStringLiteral("stored"), true},
                          })
                          .toJson(QJsonDocument::Compact);
        const QString markerTopic = OutsiderUser + QStringLiteral("/sync");
        const QByteArray marker = markerTopic.toUtf8();
        // Success here means only that the client took the request, not that the broker granted
        // it, so the caller must check the topics seen and the stored object. Both subscriptions
        // precede the publications, so a forged object that the broker accepted and passed on
        // would be recorded. It is retained, as it would have to be to replace the stored one.
        return mosquitto_subscribe(m_client, nullptr, "relayd/obj/#", 1) == MOSQ_ERR_SUCCESS
               && mosquitto_subscribe(m_client, nullptr, marker.constData(), 1) == MOSQ_ERR_SUCCESS
               && mosquitto_publish(m_client, nullptr, "relayd/obj/settings.zunder", forged.size(),
                                    forged.constData(), 1, true)
                          == MOSQ_ERR_SUCCESS
               && mosquitto_publish(m_client, nullptr, marker.constData(), 1, "x", 1, false)
                          == MOSQ_ERR_SUCCESS
               && serveUntil([this, markerTopic] { return m_topics.contains(markerTopic); });
    }

    QStringList busTopicsSeen() const
    {
        // The anchor leaves out the client's own marker, "nobody/sync", which is expected to
        // arrive.
        return m_topics.filter(QRegularExpression(QStringLiteral("^relayd/")));
    }

private:
    static void onConnect(mosquitto *, void *self, int result)
    {
        static_cast<Intruder *>(self)->m_connack = result;
    }
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message)
    {
        static_cast<Intruder *>(self)->m_topics.append(QString::fromUtf8(message->topic));
    }

    // Drives the connection in the calling thread: the callbacks run inside mosquitto_loop(), so
    // m_connack and m_topics need no lock. The condition is evaluated once more at the end,
    // because a loop call may deliver the awaited packet and still return an error, as with a
    // refused login.
    bool serveUntil(const std::function<bool()> &done)
    {
        const QDeadlineTimer deadline(BusWaitMs);
        while (!done() && !deadline.hasExpired()) {
            if (mosquitto_loop(m_client, 100, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        return done();
    }

    mosquitto *m_client = nullptr;
    int m_connack = -1;
    QStringList m_topics;
};

} // namespace

// The broker takes the installation's programs by their accounts and nobody else.
class TestRelaydAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void programsReadAndReplaceTheSettings();
    void othersNeitherReadNorReplaceTheSettings_data();
    void othersNeitherReadNorReplaceTheSettings();
    void clientWithoutUsableAccountStaysOut_data();
    void clientWithoutUsableAccountStaysOut();

private:
    void expectGenuineSettings();

    QTemporaryDir m_files;
    MosquittoBroker m_broker;
    std::unique_ptr<TestBusClient> m_program;
};

void TestRelaydAccess::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_broker.addOutsider(OutsiderUser, OutsiderPassword);
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    m_program = std::make_unique<TestBusClient>(QStringLiteral("relaydtest-program"));
    QVERIFY(m_program->start());
    // The client connects in its workers after start() has returned, so publishing has to wait
    // until it is open.
    QTRY_VERIFY_WITH_TIMEOUT(m_program->isOpen(), BusWaitMs);
    QVERIFY(m_program->publishNow(makeObject(SettingsName, genuineSettings())));
}

void TestRelaydAccess::cleanupTestCase()
{
    // The client goes while the broker is still running.
    m_program.reset();
}

void TestRelaydAccess::programsReadAndReplaceTheSettings()
{
    QVariantMap changed = genuineSettings();
    // Replaces the value under the existing key, so only the host differs from the genuine
    // settings.
    changed.insert(QStringLiteral("host"), QStringLiteral("other.example"));
    QVERIFY(m_program->publishNow(makeObject(SettingsName, changed)));
    RelaydObject loaded;
    QVERIFY(m_program->loadNow(SettingsName, loaded));
    QCOMPARE(loaded.content(), changed);

    // Puts the shared object back for the tests that follow.
    QVERIFY(m_program->publishNow(makeObject(SettingsName, genuineSettings())));
    expectGenuineSettings();
}

void TestRelaydAccess::othersNeitherReadNorReplaceTheSettings_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("admitted");

    QTest::newRow("anonymous") << QString() << QString() << false;
    QTest::newRow("unknown account") << QStringLiteral("guest") << QStringLiteral("guest") << false;
    // The programs' real user name, so only the password can be the reason for the refusal.
    QTest::newRow("wrong password") << m_broker.user() << QStringLiteral("guess") << false;
    // Known to the broker, but the access list keeps relayd/ from it.
    QTest::newRow("other account") << OutsiderUser << OutsiderPassword << true;
}

void TestRelaydAccess::othersNeitherReadNorReplaceTheSettings()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, admitted);

    Intruder intruder(user, password);
    const int connack = intruder.connect();
    if (admitted) {
        QCOMPARE(connack, 0);
        QVERIFY(intruder.tryToReadAndReplace());
    } else {
        // A plain "not 0" would also accept -1, and the test would pass with no broker answering.
        QVERIFY2(connack > 0, qPrintable(QString::number(connack)));
        QVERIFY(!intruder.tryToReadAndReplace());
    }
    QCOMPARE(intruder.busTopicsSeen(), QStringList());
    // The outsider gets no error for a denied publication, so only the program's own load shows
    // whether the forged host "evil" replaced the genuine one.
    expectGenuineSettings();
}

void TestRelaydAccess::clientWithoutUsableAccountStaysOut_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("problem");

    // Mode 0 means that no file is made, so the path leads nowhere.
    QTest::newRow("no file") << "none.account" << 0 << "The bus is not authenticated";
    // The right account, but in a file others could have read it from.
    QTest::newRow("readable by others") << "shared.account" << 0644 << "open to other accounts";
}

void TestRelaydAccess::clientWithoutUsableAccountStaysOut()
{
    QFETCH(QString, fileName);
    QFETCH(int, mode);
    QFETCH(QString, problem);

    const QString path = m_files.filePath(fileName);
    if (mode != 0) {
        QVERIFY(QFile::copy(m_broker.accountFile(), path));
        // Set explicitly, since the mode of the copy depends on the source file; 0644 lets group
        // and others read.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    }
    LogCapture log;
    {
        EnvironmentOverride environment;
        environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(path));
        // Declared after the environment override, so it is destroyed first and cannot reconnect
        // with another account file. The block also ends it before the messages are counted.
        TestBusClient stranger(QStringLiteral("relaydtest-stranger"));
        QVERIFY(stranger.start());
        // Waiting for the refusal gives the next check its meaning: before any login attempt,
        // isOpen() would be false anyway.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("not authorised")), BusWaitMs);
        QVERIFY(!stranger.isOpen());
    }
    // Both workers connect, and reconnect: the problem is told once.
    QCOMPARE(log.count(problem), 1);
    expectGenuineSettings();
}

// A failed check in here returns only from this helper, though the test is still marked as failed;
// the tests therefore call it as their last step.
void TestRelaydAccess::expectGenuineSettings()
{
    RelaydObject loaded;
    QVERIFY(m_program->loadNow(SettingsName, loaded));
    QCOMPARE(loaded.content(), genuineSettings());
}

QTEST_GUILESS_MAIN(TestRelaydAccess)
#include "tst_relaydaccess.moc"
