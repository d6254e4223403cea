/*
 * Runs two bus clients, alpha and beta, against one Mosquitto broker and checks what becomes of
 * the commands and objects that pass between them. Alpha mostly sends, beta answers and records
 * what reaches its hooks, and answers and received objects are read back from
 * SharedObjectsStorage. Separate instances of that storage show the same contents, and both
 * clients live in this process, so a test can look up an answer or object through a temporary one.
 * Broker and clients are started once and serve all the tests, so tests that count recorded
 * arrivals clear those lists first.
 */
#include "testbusclient.h"

#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydtopic.h"
#include "relayd/sharedobjectsstorage.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"

#include <QtTest>

using bus::RelaydCommand;
using bus::RelaydObject;
using bus::SharedObjectsStorage;

namespace {

// An upper bound, not a delay: the QTRY macros return as soon as their condition holds, so a
// generous value costs time only when a test fails.
constexpr int BusWaitMs = 10000;

} // namespace

// Two clients on a private broker, the way the programs meet on the bus.
class TestRelaydBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void commandIsAnsweredThroughTheStorage();
    void commandsAreHandledInOrder();
    void answersNobodyAskedForAreDropped();
    void unknownCommandGoesToTheBase();
    void secretsNeverReachTheLog();
    void retainedObjectReachesALateFollower();
    void objectPublishedAfterTheClockWentBackIsTaken();
    void loadObjectFindsTheNewestCopy();
    void loadObjectReportsAbsenceWithoutWaiting();
    void transientObjectIsNotKept();
    void loadObjectThroughTheController();
    void malformedPayloadsAreDropped();

private:
    // Declared before the clients, so it is destroyed after them even if cleanupTestCase() has not
    // reset them.
    MosquittoBroker m_broker;
    std::unique_ptr<TestBusClient> m_alpha;
    std::unique_ptr<TestBusClient> m_beta;
};

// Qt Test runs this once before the first test. The broker has to be up before the clients are
// made, and start() returning true does not yet mean a connection, hence the wait for both to be
// open.
void TestRelaydBus::initTestCase()
{
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    m_alpha = std::make_unique<TestBusClient>(QStringLiteral("relaydtest-alpha"));
    // Beta follows this one object name for the whole run; alpha follows none. Tests that need an
    // object to reach beta's hook therefore publish under exactly this name.
    m_beta = std::make_unique<TestBusClient>(QStringLiteral("relaydtest-beta"),
                                             QStringList {QStringLiteral("relaydtest.followed")});
    QVERIFY(m_alpha->start());
    QVERIFY(m_beta->start());
    QTRY_VERIFY_WITH_TIMEOUT(m_alpha->isOpen() && m_beta->isOpen(), BusWaitMs);
}

void TestRelaydBus::cleanupTestCase()
{
    m_alpha.reset();
    m_beta.reset();
}

void TestRelaydBus::commandIsAnsweredThroughTheStorage()
{
    m_alpha->commands.clear();
    m_beta->commands.clear();
    // The parameter makes the round trip visible: n = 7 goes out with the ping and has to come
    // back in the pong.
    const RelaydCommand ping = m_alpha->ping(m_beta->clientName(), {{QStringLiteral("n"), 7}});
    Q_EMIT m_alpha->sendCommand(ping);

    SharedObjectsStorage storage;
    QTRY_VERIFY_WITH_TIMEOUT(storage.containsAnswer(ping.uid()), BusWaitMs);
    // An answer is filed under the uid of its request, not under its own. Taking it also removes
    // it, which is why containsAnswer() is false for the same uid further down.
    const RelaydCommand pong = storage.takeCmd(ping.uid());
    QCOMPARE(pong.name(), QStringLiteral("pong"));
    QCOMPARE(pong.parentUid(), ping.uid());
    QVERIFY(pong.uid() != ping.uid());
    QCOMPARE(pong.sender(), m_beta->clientName());
    QCOMPARE(pong.receiver(), m_alpha->clientName());
    QCOMPARE(pong.params().value(QStringLiteral("n")).toInt(), 7);
    QVERIFY(!storage.containsAnswer(ping.uid()));

    // The request reached the receiver's hook; the answer went to the storage only.
    QTRY_COMPARE(m_beta->commands.size(), 1);
    QCOMPARE(m_beta->commands.first(), ping);
    QVERIFY(m_alpha->commands.isEmpty());
}

void TestRelaydBus::commandsAreHandledInOrder()
{
    m_beta->commands.clear();
    QList<RelaydCommand> sent;
    // The number in each ping tells the commands apart: comparing the whole lists then proves that
    // 0 to 49 arrived once each and in the order sent.
    for (int i = 0; i < 50; ++i) {
        sent.append(m_alpha->ping(m_beta->clientName(), {{QStringLiteral("n"), i}}));
        Q_EMIT m_alpha->sendCommand(sent.last());
    }
    SharedObjectsStorage storage;
    QTRY_VERIFY_WITH_TIMEOUT(storage.containsAnswer(sent.last().uid()), BusWaitMs);
    QTRY_COMPARE(m_beta->commands.size(), sent.size());
    QCOMPARE(m_beta->commands, sent);
    for (const RelaydCommand &ping : qAsConst(sent)) {
        QTRY_VERIFY(storage.containsAnswer(ping.uid()));
        // Each answer has to carry its own request's number, so an answer filed under the wrong
        // uid would show here.
        QCOMPARE(storage.takeCmd(ping.uid()).params(), ping.params());
    }
}

void TestRelaydBus::answersNobodyAskedForAreDropped()
{
    constexpr int Flood = 1000;
    QList<QByteArray> flood;
    QStringList unasked;
    for (int i = 0; i < Flood; ++i) {
        RelaydCommand answer = m_beta->ping(m_alpha->clientName());
        // The name and the parent uid turn a ping into something that looks like an answer, here
        // to requests "unasked-0" to "unasked-999" that alpha never sent.
        answer.setName(QStringLiteral("pong"));
        unasked.append(QStringLiteral("unasked-%1").arg(i));
        answer.setParentUid(unasked.last());
        flood.append(answer.toJson());
    }
    QVERIFY(publishRaw(bus::RelaydTopic::command(m_alpha->clientName()), flood));

    // The broker hands alpha the flood before the answer to a request sent after it.
    const RelaydCommand ping = m_alpha->ping(m_beta->clientName());
    Q_EMIT m_alpha->sendCommand(ping);
    SharedObjectsStorage storage;
    QTRY_VERIFY_WITH_TIMEOUT(storage.containsAnswer(ping.uid()), BusWaitMs);
    QCOMPARE(storage.takeCmd(ping.uid()).name(), QStringLiteral("pong"));
    // One look at each uid is enough, without waiting: the real answer came after the flood, so
    // alpha has already dealt with all of it.
    for (const QString &uid : qAsConst(unasked))
        QVERIFY(!storage.containsAnswer(uid));
}

void TestRelaydBus::unknownCommandGoesToTheBase()
{
    m_beta->commands.clear();
    // Has to exist before the command is sent, or the message about the missing handler could be
    // logged before anything captures it.
    LogCapture log;
    RelaydCommand odd = m_alpha->ping(m_beta->clientName());
    odd.setName(QStringLiteral("noSuchCommand"));
    Q_EMIT m_alpha->sendCommand(odd);

    QTRY_COMPARE(m_beta->commands.size(), 1);
    QTRY_COMPARE(log.count(QStringLiteral("has no handler for RelaydCommand(noSuchCommand")), 1);
    QVERIFY(!SharedObjectsStorage().containsAnswer(odd.uid()));
}

void TestRelaydBus::secretsNeverReachTheLog()
{
    LogCapture log;
    // Covers a secret at the top level and one inside a map within a list. Both values share the
    // prefix "hidden-value", so one search finds either. The "visible" entry is the control: it
    // shows that the parameters are logged at all.
    const QVariantMap secrets {
            {QStringLiteral("remoteCashierPsw"), QStringLiteral("hidden-value-1")},
            {QStringLiteral("cashiers"),
             QVariantList {
                     QVariantMap {{QStringLiteral("password"), QStringLiteral("hidden-value-2")}}}},
            {QStringLiteral("visible"), QStringLiteral("plain-value")}};
    const RelaydCommand logged = m_alpha->ping(m_beta->clientName(), secrets);
    RelaydCommand unlogged = m_alpha->ping(
            m_beta->clientName(), {{QStringLiteral("visible"), QStringLiteral("private-value")}});
    // The key is an ordinary one that would be logged, so only this flag can keep the value out of
    // the log.
    unlogged.setIsLogged(false);
    RelaydObject object = makeObject(QStringLiteral("relaydtest.followed"), secrets);
    Q_EMIT m_alpha->sendCommand(logged);
    Q_EMIT m_alpha->sendCommand(unlogged);
    Q_EMIT m_alpha->publish(object);

    // The checks for absence mean something only after all three messages have made their way
    // through, so both answers and the object are awaited first.
    SharedObjectsStorage storage;
    QTRY_VERIFY_WITH_TIMEOUT(storage.containsAnswer(logged.uid()), BusWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(storage.containsAnswer(unlogged.uid()), BusWaitMs);
    QTRY_COMPARE(storage.get(object.name()).uid(), object.uid());
    storage.takeCmd(logged.uid());
    storage.takeCmd(unlogged.uid());

    // Sent, received as a command, received as an answer; published, received.
    QVERIFY(log.count(QStringLiteral("plain-value")) >= 5);
    QVERIFY(!log.contains(QStringLiteral("hidden-value")));
    QVERIFY(!log.contains(QStringLiteral("private-value")));
}

void TestRelaydBus::retainedObjectReachesALateFollower()
{
    const RelaydObject settings = makeObject(QStringLiteral("relaydtest.late"),
                                             {{QStringLiteral("hostRs"), QStringLiteral("COM3")}});
    QVERIFY(m_alpha->publishNow(settings));
    RelaydObject onBus;
    // Loading over the publishing connection returns once the broker holds the copy. The late
    // client therefore subscribes after publication and can get the object only because it was
    // retained.
    QVERIFY(m_alpha->loadNow(settings.name(), onBus));

    TestBusClient late(QStringLiteral("relaydtest-late"), {settings.name()});
    QVERIFY(late.start());
    QTRY_COMPARE_WITH_TIMEOUT(late.objects.size(), 1, BusWaitMs);
    QCOMPARE(late.objects.first(), settings);
    QVERIFY(late.objectsStoredFirst.first());
    QCOMPARE(SharedObjectsStorage().get(settings.name()), settings);
}

void TestRelaydBus::objectPublishedAfterTheClockWentBackIsTaken()
{
    // The service sets the computer's clock when a register client asks it to: an object
    // published after the clock went back carries an older time, and is still the newest.
    const QString name = QStringLiteral("relaydtest.followed");
    const RelaydObject before = makeObject(name, {{QStringLiteral("version"), 1}});
    RelaydObject after = makeObject(name, {{QStringLiteral("version"), 2}});
    // If "before" is stamped 12:00, "after" is stamped 11:00. A receiver that chose by time would
    // keep version 1; the order of arrival has to win.
    after.setDateTime(before.dateTime().addSecs(-3600));
    m_beta->objects.clear();
    // Cleared together with the objects, so that last() in both lists speaks of the same arrival.
    m_beta->objectsStoredFirst.clear();
    QVERIFY(m_alpha->publishNow(before));
    QVERIFY(m_alpha->publishNow(after));

    QTRY_COMPARE_WITH_TIMEOUT(m_beta->objects.size(), 2, BusWaitMs);
    QCOMPARE(m_beta->objects.last(), after);
    QVERIFY(m_beta->objectsStoredFirst.last());
    QCOMPARE(SharedObjectsStorage().get(name), after);
}

void TestRelaydBus::loadObjectFindsTheNewestCopy()
{
    const QString name = QStringLiteral("relaydtest.versions");
    const RelaydObject first = makeObject(name, {{QStringLiteral("version"), 1}});
    const RelaydObject second = makeObject(name, {{QStringLiteral("version"), 2}});
    QVERIFY(m_alpha->publishNow(first));
    QVERIFY(m_alpha->publishNow(second));
    // The broker orders one connection's traffic, not two connections' traffic: the
    // publisher's own load returns once the broker holds its copy.
    RelaydObject held;
    QVERIFY(m_alpha->loadNow(name, held));

    // From the other client, which does not follow the name.
    RelaydObject loaded;
    QVERIFY(m_beta->loadNow(name, loaded));
    // The broker retains one message per topic, so the second publication has replaced the first.
    QCOMPARE(loaded, second);
}

void TestRelaydBus::loadObjectReportsAbsenceWithoutWaiting()
{
    LogCapture log;
    RelaydObject untouched = makeObject(QStringLiteral("relaydtest.untouched"), {});
    // Kept to show that a failed load leaves the caller's object as it was.
    const RelaydObject before = untouched;
    QVERIFY(!m_beta->loadNow(QStringLiteral("relaydtest.never-published"), untouched));
    QCOMPARE(untouched, before);
    // The bus said "none" rather than the wait running out.
    QVERIFY(!log.contains(QStringLiteral("got no answer")));

    // A name that would reach more than one object is refused.
    QVERIFY(!m_beta->loadNow(QStringLiteral("relaydtest.#"), untouched));
}

void TestRelaydBus::transientObjectIsNotKept()
{
    const RelaydObject event = makeObject(QStringLiteral("relaydtest.event"), {}, false);
    QVERIFY(m_alpha->publishNow(event));
    RelaydObject loaded;
    // Asked over the connection that published, so the load cannot overtake the event: it fails
    // because nothing was retained, not because it came too early.
    QVERIFY(!m_alpha->loadNow(event.name(), loaded));
}

void TestRelaydBus::loadObjectThroughTheController()
{
    const RelaydObject present
            = makeObject(QStringLiteral("relaydtest.present"), {{QStringLiteral("a"), 1}});
    QVERIFY(m_alpha->publishNow(present));
    RelaydObject held;
    QVERIFY(m_alpha->loadNow(present.name(), held));
    m_beta->loaded.clear();
    Q_EMIT m_beta->loadObject(present.name());
    Q_EMIT m_beta->loadObject(QStringLiteral("relaydtest.missing"));

    // A load that finds nothing is reported too, so two requests give two results, in the order
    // asked.
    QTRY_COMPARE_WITH_TIMEOUT(m_beta->loaded.size(), 2, BusWaitMs);
    QCOMPARE(m_beta->loaded.at(0), present);
    // Absence is told by an object that has the requested name but an empty uid.
    QCOMPARE(m_beta->loaded.at(1).name(), QStringLiteral("relaydtest.missing"));
    QVERIFY(m_beta->loaded.at(1).uid().isEmpty());
}

void TestRelaydBus::malformedPayloadsAreDropped()
{
    m_beta->commands.clear();
    m_beta->objects.clear();
    LogCapture log;

    RelaydCommand wrongType = m_alpha->ping(
            m_beta->clientName(), {{QStringLiteral("password"), QStringLiteral("leaked-secret")}});
    QByteArray wrongTypeJson = wrongType.toJson();
    // Relies on the exact text that toJson() writes. If it no longer matched, the payload would
    // stay valid and the count of dropped messages below would fall short.
    wrongTypeJson.replace("\"needAnswer\":true", "\"needAnswer\":\"yes\"");
    // The quotes are part of the match, so only the key "uid" itself is renamed and a longer key
    // such as "parentUid" is left alone.
    const QByteArray missingUid
            = m_alpha->ping(m_beta->clientName()).toJson().replace("\"uid\"", "\"uuid\"");
    const RelaydCommand valid = m_alpha->ping(m_beta->clientName());
    // Sent past alpha's own sending, which would have said that an answer is awaited.
    SharedObjectsStorage().expectAnswer(valid.uid());
    QVERIFY(publishRaw(bus::RelaydTopic::command(m_beta->clientName()),
                       {"not json at all", "[1,2,3]", "{\"password\":\"leaked-secret\"}",
                        wrongTypeJson, missingUid, valid.toJson()}));

    // Well formed in itself, but published on the topic of another name, which is enough for it to
    // be dropped.
    RelaydObject otherName = makeObject(QStringLiteral("relaydtest.other"), {});
    RelaydObject followed
            = makeObject(QStringLiteral("relaydtest.followed"), {{QStringLiteral("ok"), true}});
    QVERIFY(publishRaw(bus::RelaydTopic::object(followed.name()),
                       {"\x01\x02garbage", otherName.toJson(), followed.toJson()}));

    // The valid command and object are the last in their batches, so their arrival shows both that
    // the bad payloads have been dealt with and that these did not stop the receiver.
    QTRY_VERIFY_WITH_TIMEOUT(SharedObjectsStorage().containsAnswer(valid.uid()), BusWaitMs);
    QTRY_COMPARE(m_beta->objects.size(), 1);
    QCOMPARE(m_beta->commands, QList<RelaydCommand> {valid});
    QCOMPARE(m_beta->objects.first(), followed);
    QCOMPARE(SharedObjectsStorage().get(followed.name()), followed);
    // Five commands (no JSON, an array, an object with only a password, a wrong type, no uid) and
    // two objects (garbage, a name that does not fit the topic).
    QCOMPARE(log.count(QStringLiteral("Dropped a malformed message")), 7);
    QVERIFY(!log.contains(QStringLiteral("leaked-secret")));
    QVERIFY(m_beta->isOpen());
}

QTEST_GUILESS_MAIN(TestRelaydBus)
#include "tst_relaydbus.moc"
