/*
 * Gives tests a bus client that answers pings and records what reaches it. Signals from its
 * workers arrive through queued connections, so the recorded lists grow only while the client's
 * event loop runs. loadNow() and publishNow() take the other way and block until the query worker
 * has done the job in its own thread. publishRaw() goes round the client altogether and sends
 * given bytes over a mosquitto connection of its own.
 */
#include "testbusclient.h"

#include "support/busworkersopen.h"

#include "relayd/relaydaccount.h"
#include "relayd/relaydaddress.h"
#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydqueryworker.h"
#include "relayd/sharedobjectsstorage.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>

#include <mosquitto.h>

void PingMsgWorker::doProcessMessage(const bus::RelaydMessage &message)
{
    // The base class goes first, so whoever waits for messageHandled finds the handling already
    // done.
    bus::RelaydMsgWorker::doProcessMessage(message);
    Q_EMIT messageHandled();
}

void PingMsgWorker::doProcessCommand(const bus::RelaydCommand &command)
{
    // Reported before the name is examined, so tests see every command, whether it is answered
    // here or passed to the base class.
    Q_EMIT commandSeen(command);
    if (command.name() != QLatin1String("ping")) {
        bus::RelaydMsgWorker::doProcessCommand(command);
        return;
    }
    // Without a receiver there is no client name to answer as, and the ping goes unanswered.
    if (!messageReciever())
        return;
    bus::RelaydCommand answer;
    answer.setName(QStringLiteral("pong"));
    answer.setParams(command.params());
    answer.setSender(messageReciever()->clientName());
    answer.setReciever(command.sender());
    // Ties the answer to its question: a ping with uid U from A to B yields a pong from B to A
    // with parent uid U and the same parameters.
    answer.setParentUid(command.uid());
    answer.setDateTime(QDateTime::currentDateTime());
    answer.setIsLogged(command.isLogged());
    answer.genUid();
    Q_EMIT sendCommand(answer);
}

void PingMsgWorker::doProcessObject(bus::RelaydObject object)
{
    bus::RelaydObject stored;
    // True only if the storage already holds this very version; an older object of the same name
    // has another uid. It must be looked up here, as the storage may have moved on by the time a
    // queued slot runs.
    const bool storedFirst = bus::SharedObjectsStorage().get(object.name(), stored)
                             && stored.uid() == object.uid();
    Q_EMIT objectSeen(object, storedFirst);
    unprocessedObject(object);
}

TestBusClient::TestBusClient(const QString &name, const QStringList &followedObjects)
    : bus::RelaydController(300000, name)
    , m_followed(followedObjects)
{ }

TestBusClient::~TestBusClient()
{
    // Called while the object is still a TestBusClient: virtual calls made from the base class's
    // destructor would no longer reach the overrides here.
    stop();
}

bool TestBusClient::isOpen() const
{
    return busWorkersOpen(m_queryWorker, m_msgWorker);
}

bool TestBusClient::loadNow(const QString &name, bus::RelaydObject &out)
{
    bool found = false;
    // The caller waits until the lambda has run in the worker's thread, which keeps the captured
    // references valid. Calling this from that same thread would deadlock, and the worker must
    // exist, so doStart() has to come first.
    QMetaObject::invokeMethod(
            m_queryWorker, [&] { found = m_queryWorker->queryHandler()->loadObject(name, out); },
            Qt::BlockingQueuedConnection);
    return found;
}

bool TestBusClient::publishNow(const bus::RelaydObject &object)
{
    bool published = false;
    QMetaObject::invokeMethod(
            m_queryWorker, [&] { published = m_queryWorker->queryHandler()->publish(object); },
            Qt::BlockingQueuedConnection);
    return published;
}

// Only builds the command; sending it is up to the caller, who can keep its uid to recognise the
// pong by its parent uid.
bus::RelaydCommand TestBusClient::ping(const QString &receiver, const QVariantMap &params) const
{
    bus::RelaydCommand command;
    command.setName(QStringLiteral("ping"));
    command.setParams(params);
    command.setSender(clientName());
    command.setReciever(receiver);
    command.setDateTime(QDateTime::currentDateTime());
    command.setNeedAnswer(true);
    command.genUid();
    return command;
}

bool TestBusClient::doStart()
{
    m_queryWorker = new bus::RelaydQueryWorker(clientName(), m_followed);
    m_msgWorker = new PingMsgWorker(clientName(), bus::RelaydMsgWorker::ProcessCommands);
    initWorkers(m_msgWorker, m_queryWorker);
    return true;
}

void TestBusClient::connectMsgWorker(bus::RelaydMsgWorker *worker)
{
    auto *ping = qobject_cast<PingMsgWorker *>(worker);
    if (!ping)
        return;
    // First leg of a pong's way out: from the message worker to this client's signal, which
    // connectQueryWorker() links to the query worker. A pong therefore leaves only while this
    // client's thread handles events.
    connect(ping, &PingMsgWorker::sendCommand, this, &TestBusClient::sendCommand,
            Qt::QueuedConnection);
    connect(ping, &PingMsgWorker::messageHandled, this, &TestBusClient::messageHandled,
            Qt::QueuedConnection);
    connect(
            ping, &PingMsgWorker::commandSeen, this,
            [this](const bus::RelaydCommand &command) { commands.append(command); },
            Qt::QueuedConnection);
    connect(
            ping, &PingMsgWorker::objectSeen, this,
            [this](const bus::RelaydObject &object, bool storedFirst) {
                // The two lists grow together, so the same index in both refers to the same
                // object.
                objects.append(object);
                objectsStoredFirst.append(storedFirst);
            },
            Qt::QueuedConnection);
}

void TestBusClient::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    if (!worker)
        return;
    connect(this, &TestBusClient::sendCommand, worker, &bus::RelaydQueryWorker::sendCommand,
            Qt::QueuedConnection);
    connect(
            worker, &bus::RelaydQueryWorker::objectLoaded, this,
            [this](const bus::RelaydObject &object) { loaded.append(object); },
            Qt::QueuedConnection);
}

bus::RelaydObject makeObject(const QString &name, const QVariantMap &content, bool stored)
{
    bus::RelaydObject object;
    object.setName(name);
    object.setContent(content);
    object.setPublisher(QStringLiteral("relaydtest"));
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(stored);
    // Each call gives a new uid, so two objects with equal name and content still count as
    // different versions.
    object.genUid();
    return object;
}

namespace {

struct RawPublisher
{
    int acknowledged = 0;

    // For QoS 1 the library calls this once the broker has acknowledged a message. It runs inside
    // mosquitto_loop() in the caller's thread, so a plain counter will do.
    static void onPublish(mosquitto *, void *self, int)
    {
        ++static_cast<RawPublisher *>(self)->acknowledged;
    }
};

} // namespace

bool publishRaw(const QString &topic, const QList<QByteArray> &payloads)
{
    const bus::RelaydAddress address = bus::RelaydAddress::fromEnvironment();
    RawPublisher state;
    // With no id given the library makes one up, which requires the clean session asked for by the
    // second argument.
    mosquitto *client = mosquitto_new(nullptr, true, &state);
    mosquitto_publish_callback_set(client, &RawPublisher::onPublish);
    const bus::RelaydAccount account = bus::RelaydAccount::fromEnvironment();
    mosquitto_username_pw_set(client, account.user().toUtf8().constData(),
                              account.password().toUtf8().constData());
    bool ok = mosquitto_connect(client, QFile::encodeName(address.host()).constData(),
                                address.port(), 10)
              == MOSQ_ERR_SUCCESS;
    for (const QByteArray &payload : payloads) {
        ok = ok
             && mosquitto_publish(client, nullptr, topic.toUtf8().constData(), payload.size(),
                                  payload.constData(), 1, false)
                        == MOSQ_ERR_SUCCESS;
    }
    const QDeadlineTimer deadline(5000);
    // Each turn waits up to 100 ms for traffic. With three payloads the loop ends at the third
    // acknowledgement, on an error or after five seconds; two by then means false. With no
    // payloads it does not run, and the result is that of the connect call.
    while (ok && state.acknowledged < payloads.size() && !deadline.hasExpired())
        ok = mosquitto_loop(client, 100, 1) == MOSQ_ERR_SUCCESS;
    ok = ok && state.acknowledged == payloads.size();
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    return ok;
}
