/*
 * Keeps one MQTT client connected to the broker: socket notifiers and a timer call libmosquitto,
 * whose callbacks set the state and call the derived class. connectToBroker makes the client, and
 * onConnect alone marks it open. After the library has run, afterTraffic looks whether the socket
 * is gone; if so it drops the client and schedules the next attempt. waitFor does the same work in
 * a poll loop for callers that must block. m_client is null between attempts, so it has to be
 * tested again after anything that may have dropped the connection.
 */
#include "relayd/relaydconnection.h"

#include "qtkit/softassert.h"
#include "relayd/relaydaccount.h"
#include "relayd/relaydmessage.h"
#include "relayd/relaydpresence.h"
#include "relayd/relaydsocketaccess.h"
#include "relayd/relaydtopic.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <mutex>
#include <poll.h>

namespace bus {

namespace {

// The library sends its pings from mosquitto_loop_misc, so TickMs has to stay well below this:
// with 1000 ms there are about ten ticks in one keep-alive period.
constexpr int KeepAliveSeconds = 10;
constexpr int TickMs = 1000;
constexpr int FirstRetryMs = 100;
constexpr int LastRetryMs = 5000;
// With QoS 1 the broker answers a published message; onPublish, and the wait in leave, depend on
// that answer.
constexpr int QoS = 1;
// How long a client that leaves waits for the broker's last answers.
constexpr int LeaveWaitMs = 1000;
// The broker's answers to a login it refuses for the account.
constexpr int BadUserNameOrPassword = MQTT_RC_BAD_USERNAME_OR_PASSWORD;
constexpr int NotAuthorised = MQTT_RC_NOT_AUTHORIZED;

// mosquitto_lib_init is not thread-safe, and connections may be built in several threads at once:
// the first one runs it while the others wait.
void initClientLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// Two connections with one id would throw each other off the broker in turn.
struct ClientIds
{
    QMutex mutex;
    QSet<QString> used;

    // Gives the wanted id when it is free, otherwise the first free numbered one: with the wanted
    // id and its number 2 taken, the loop tries 2, then 3, and claims number 3. The caller must
    // release the id it was given, not the one it wanted.
    RelaydClientId claim(const RelaydClientId &wanted)
    {
        // Held over the search and the insert together; otherwise two threads could find the same
        // id free.
        QMutexLocker locker(&mutex);
        RelaydClientId id = wanted;
        for (int n = 2; used.contains(id.id()); ++n)
            id = wanted.numbered(n);
        used.insert(id.id());
        return id;
    }
    void release(const RelaydClientId &id)
    {
        QMutexLocker locker(&mutex);
        used.remove(id.id());
    }
};

// One set for the whole process, built on first use; C++ guards that first call against other
// threads.
ClientIds &clientIds()
{
    static ClientIds ids;
    return ids;
}

// The text goes only into the log. onConnect chooses the RelaydFailure from the code itself, so
// nothing depends on the wording.
QString refusalText(int reasonCode)
{
    switch (reasonCode) {
    case BadUserNameOrPassword:
        return QStringLiteral("not authorised: bad user name or password");
    case NotAuthorised:
        return QStringLiteral("not authorised");
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
        return QStringLiteral("Unsupported Protocol Version: the broker is too old for MQTT 5");
    default:
        return QString::fromUtf8(mosquitto_reason_string(reasonCode));
    }
}

// What the broker's acknowledgement of a message says became of it.
RelaydDelivery deliveryOf(int reasonCode)
{
    switch (reasonCode) {
    case MQTT_RC_SUCCESS:
        return RelaydDelivery::Routed;
    // A success code in MQTT 5: the broker took the message, but nobody had subscribed to its
    // topic. Without this case the default would report it as refused.
    case MQTT_RC_NO_MATCHING_SUBSCRIBERS:
        return RelaydDelivery::NoReceiver;
    default:
        return RelaydDelivery::NotDelivered;
    }
}

// For MOSQ_ERR_ERRNO the cause is in errno, which later calls may overwrite, so the caller passes
// the value it saved. For other results savedErrno is ignored.
QString resultText(int result, int savedErrno)
{
    return result == MOSQ_ERR_ERRNO ? qt_error_string(savedErrno)
                                    : QString::fromUtf8(mosquitto_strerror(result));
}

} // namespace

// Nothing is connected yet: the id is claimed and the address is read, once for the connection's
// whole life. That leaves room to call setPersistentSession and announcePresence before open.
RelaydConnection::RelaydConnection(const QString &clientName, const QString &role, QObject *parent)
    : QObject(parent)
    , m_clientName(clientName)
    , m_role(role)
    , m_clientId(clientIds().claim(RelaydClientId::transient(clientName, role)))
    , m_address(RelaydAddress::fromEnvironment())
{
    initClientLibrary();
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &RelaydConnection::tick);
    // Single shot: a failed attempt arms the next one itself, with its own pause.
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &RelaydConnection::connectToBroker);
}

RelaydConnection::~RelaydConnection()
{
    // Nothing of the derived connection is left to call.
    if (m_client)
        mosquitto_user_data_set(m_client, nullptr);
    // When a derived destructor has left already, m_client is null and only the resets in
    // dropConnection run again.
    leave();
    // Only now that the connection is closed: a new connection that claimed the id earlier could
    // throw this one off the broker.
    clientIds().release(m_clientId);
}

void RelaydConnection::leave()
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    // From here on onMessage discards what arrives, and onPublish only notes the acknowledged
    // number, which the wait below reads.
    m_leaving = true;
    if (m_client && m_open) {
        const bool endSession = endsSessionOnLeave();
        // The session ends with the connection: nothing more is to come from the broker
        // before the disconnect. libmosquitto closes the connection as soon as the disconnect
        // is out; with anything of the broker's unread, that close resets the connection, and
        // the broker may lose the disconnect and send the last will after all.
        if (endSession) {
            for (const QString &topic : qAsConst(m_followed))
                mosquitto_unsubscribe(m_client, nullptr, topic.toUtf8().constData());
        }
        // A clean disconnect sends no last will: the presence is removed first.
        int removal = 0;
        if (m_announcePresence) {
            // An empty payload with the retain flag makes the broker delete the retained message.
            // removal receives the number to wait for.
            mosquitto_publish(m_client, &removal,
                              RelaydTopic::presence(m_clientName, m_clientId.presenceKey())
                                      .toUtf8()
                                      .constData(),
                              0, nullptr, QoS, true);
        }
        // The broker answers in order: its acknowledgement of the removal comes last.
        if (endSession && removal != 0 && mosquitto_userdata(m_client)) {
            // Not reached when the destructor has cleared the user data: onPublish would then
            // return before noting any number, and the wait would last its full 1000 ms.
            m_lastAcknowledged = 0;
            waitFor([this, removal] { return m_lastAcknowledged == removal; }, LeaveWaitMs);
        }
        // Tested again because the connection may have broken during the wait, and afterTraffic
        // has then destroyed the client.
        if (m_client) {
            mosquitto_property *properties = nullptr;
            if (endSession)
                mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL, 0);
            // An expiry of 0 in the disconnect replaces the 86400 seconds asked for at connect, so
            // the session ends at once. Without it a persistent session lives on for that time.
            mosquitto_disconnect_v5(m_client, MQTT_RC_NORMAL_DISCONNECTION, properties);
            mosquitto_property_free_all(&properties);
        }
    }
    dropConnection();
}

bool RelaydConnection::open()
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return false);
    if (m_open)
        return true;
    // A client that exists but is not open is an attempt under way: it is waited for, not started
    // a second time.
    if (!m_client && !connectToBroker())
        return false;
    if (waitFor([this] { return m_open.load(); }, OpenWaitMs))
        return true;
    // A slow broker may accept it yet: the attempt goes on (tick).
    if (m_client) {
        fail(RelaydFailure::NoBroker,
             QStringLiteral("the broker has not accepted the connection yet"));
    }
    return false;
}

void RelaydConnection::setPersistentSession()
{
    if (m_client || m_persistent)
        return;
    // mosquitto_new fixes the id and the clean start, hence the test above for an existing client.
    // The transient id is given back first, as nothing uses it at the broker yet. If another
    // connection of this process holds the persistent id, this one gets a numbered id.
    m_persistent = true;
    clientIds().release(m_clientId);
    m_clientId = clientIds().claim(
            RelaydClientId::persistent(m_clientName, m_role, RelaydAccount::ofProfileOwner()));
}

// A client name that is not valid in a topic leaves both flags unset, so endsSessionOnLeave is
// false too, even for a client that confirms. The last will is set in connectToBroker, so a later
// call would miss the current connection.
void RelaydConnection::announcePresence(bool confirms)
{
    if (!RelaydTopic::isValidName(m_clientName))
        return;
    m_announcePresence = true;
    m_confirms = confirms;
}

// Asked in two places: leave ends the session by it, and connectToBroker chooses the last will by
// it.
bool RelaydConnection::endsSessionOnLeave() const
{
    return m_persistent && m_confirms;
}

void RelaydConnection::follow(const QString &topic)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    if (m_followed.contains(topic))
        return;
    // Recorded first, and the result of subscribe is not needed: while the connection is closed
    // subscribe does nothing, and onConnect goes through this list later.
    m_followed.append(topic);
    subscribe(topic);
}

// True means that the library took the request, not that the broker has granted it.
bool RelaydConnection::subscribe(const QString &topic)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return false);
    if (!m_open)
        return false;
    return settle(mosquitto_subscribe(m_client, nullptr, topic.toUtf8().constData(), QoS),
                  "subscribe to", topic);
}

// A topic given to follow stays in m_followed and is subscribed again on the next connect.
void RelaydConnection::unsubscribe(const QString &topic)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    if (m_open)
        settle(mosquitto_unsubscribe(m_client, nullptr, topic.toUtf8().constData()),
               "unsubscribe from", topic);
}

// True means that the library took the message; what the broker did with it comes later, through
// brokerAcknowledged.
bool RelaydConnection::publishPayload(const QString &topic, const QByteArray &payload, bool retain,
                                      int *messageId)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return false);
    int sent = 0;
    const bool published
            = m_open
              && settle(mosquitto_publish(m_client, &sent, topic.toUtf8().constData(),
                                          payload.size(), payload.constData(), QoS, retain),
                        "publish on", topic);
    // The library may have set the number although the publish failed, so a failure is turned into
    // 0 here.
    if (messageId)
        *messageId = published ? sent : 0;
    return published;
}

// The library's callbacks run inside this loop, so done can watch members they set, as open does
// with m_open. done is asked before the deadline is: a condition that already holds gives true
// even with msecs 0.
bool RelaydConnection::waitFor(const std::function<bool()> &done, int msecs)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return false);
    const QDeadlineTimer deadline(msecs);
    while (!done()) {
        if (!m_client)
            return false;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd watched {};
        watched.fd = mosquitto_socket(m_client);
        if (watched.fd < 0) {
            // The socket is closed: the client is dropped and the next attempt scheduled before
            // the wait gives up.
            afterTraffic();
            return false;
        }
        watched.events = POLLIN | (mosquitto_want_write(m_client) ? POLLOUT : 0);
        // The tick timer does not fire while this blocks, so mosquitto_loop_misc has to be called
        // from here. A wait of 2000 ms is therefore cut into polls of at most 1000 ms.
        const int ready = ::poll(&watched, 1, int(qMin<qint64>(left, TickMs)));
        // After EINTR, a signal during the poll, the loop goes on with the time that is left.
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (watched.revents & POLLOUT))
            mosquitto_loop_write(m_client, 1);
        // Errors and hang-ups go to the read as well: there the library meets the broken socket
        // and closes it.
        if (ready > 0 && (watched.revents & (POLLIN | POLLERR | POLLHUP)))
            mosquitto_loop_read(m_client, 1);
        mosquitto_loop_misc(m_client);
        afterTraffic();
    }
    return true;
}

void RelaydConnection::onConnect(mosquitto *client, void *self, int result)
{
    auto *connection = static_cast<RelaydConnection *>(self);
    if (!connection)
        return;
    if (result != 0) {
        // The client library closes the socket; afterTraffic schedules the next try.
        const bool login = result == BadUserNameOrPassword || result == NotAuthorised;
        // A refusal that is not about the login counts as NoBroker. NotAuthorised gives
        // LoginRefused when the attempt carried an account and NoAccount when it did not.
        const RelaydFailure failure = result == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION
                                              ? RelaydFailure::OldBroker
                                      : !login                    ? RelaydFailure::NoBroker
                                      : connection->m_withAccount ? RelaydFailure::LoginRefused
                                                                  : RelaydFailure::NoAccount;
        connection->m_refused = true;
        connection->fail(failure, refusalText(result));
        return;
    }
    // Sent directly, since m_open is still false and subscribe would return at once. The topics go
    // out before the presence, so that whoever sees the presence can already reach this client.
    for (const QString &topic : qAsConst(connection->m_followed))
        mosquitto_subscribe(client, nullptr, topic.toUtf8().constData(), QoS);
    if (connection->m_announcePresence) {
        RelaydPresence::Word word;
        word.confirms = connection->m_confirms;
        const QByteArray payload = RelaydPresence::payload(word);
        mosquitto_publish(client, nullptr,
                          RelaydTopic::presence(connection->m_clientName,
                                                connection->m_clientId.presenceKey())
                                  .toUtf8()
                                  .constData(),
                          payload.size(), payload.constData(), QoS, true);
    }
    // The next loss starts again with the shortest pause.
    connection->m_backoffMs = 0;
    // Set before connected() is called, so that a derived connection can publish and subscribe
    // there.
    connection->m_open = true;
    if (connection->m_failure.exchange(RelaydFailure::None) != RelaydFailure::None)
        Q_EMIT connection->failureChanged(RelaydFailure::None);
    connection->connected();
    // Only a failure the log has told of is followed by "again"; a first connect leaves just the
    // debug line.
    if (connection->m_reportedFailure != RelaydFailure::None) {
        connection->m_reportedFailure = RelaydFailure::None;
        qInfo().noquote() << connection->logName() << "is connected to the bus again";
    } else {
        qDebug().noquote() << connection->logName() << "is connected to the bus at"
                           << connection->m_address.toString();
    }
}

void RelaydConnection::onDisconnect(mosquitto *, void *self, int reason)
{
    auto *connection = static_cast<RelaydConnection *>(self);
    if (!connection)
        return;
    // Cleared before disconnected() is called, so that a publish from there is turned down. The
    // client is not destroyed here, as the library is still running in it; afterTraffic does that
    // once it finds no socket.
    connection->m_open = false;
    connection->disconnected();
    // A login the broker refused ends here too, and keeps the reason it was given.
    if (reason != 0 && !connection->m_refused)
        connection->fail(RelaydFailure::NoBroker, QStringLiteral("the connection was lost"));
}

void RelaydConnection::onPublish(mosquitto *, void *self, int messageId, int reasonCode,
                                 const mosquitto_property *)
{
    auto *connection = static_cast<RelaydConnection *>(self);
    if (!connection)
        return;
    connection->m_lastAcknowledged = messageId;
    if (!connection->m_leaving)
        connection->brokerAcknowledged(messageId, deliveryOf(reasonCode));
}

void RelaydConnection::onMessage(mosquitto *, void *self, const mosquitto_message *message,
                                 const mosquitto_property *properties)
{
    auto *connection = static_cast<RelaydConnection *>(self);
    // What comes while it leaves is for nobody: it can be done, or confirmed, no more.
    if (!connection || connection->m_leaving)
        return;
    // A copy, because the library frees the message after the callback.
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    uint32_t expiry = 0;
    // The returned pointer, not the value, tells whether the property was there: an expiry of 0
    // stays 0, and a missing one becomes -1.
    const bool expires = mosquitto_property_read_int32(
                                 properties, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, &expiry, false)
                         != nullptr;
    connection->handleMessage(RelaydMessage(QString::fromUtf8(message->topic), payload,
                                            message->retain, expires ? qint64(expiry) : -1));
}

// True means that a client exists, not that it is open; onConnect decides that later. The options,
// the last will and the login must be set before the connect call, which sends them in its first
// packet.
bool RelaydConnection::connectToBroker()
{
    // open may come here ahead of the timer, which would otherwise fire for an attempt already
    // made.
    m_reconnect.stop();
    if (m_client)
        return true;
    // fromEnvironment has said why; no other broker is tried in its place.
    if (!m_address.isValid()) {
        // No retry is scheduled: the address stays the same, and so would the outcome.
        fail(RelaydFailure::BadAddress, m_address.problem());
        return false;
    }
    // A persistent client asks for no clean start, so the broker resumes its session. The last
    // argument is what the callbacks receive as self.
    m_client = mosquitto_new(m_clientId.id().toUtf8().constData(), !m_persistent, this);
    if (!m_client) {
        fail(RelaydFailure::NoBroker, QStringLiteral("no client could be made"));
        scheduleReconnect();
        return false;
    }
    // MQTT 5, for the broker's word on where a message went: a command it takes but
    // routes to nobody is acknowledged as such, and one its access list refuses as refused.
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_callback_set(m_client, &RelaydConnection::onConnect);
    mosquitto_disconnect_callback_set(m_client, &RelaydConnection::onDisconnect);
    mosquitto_message_v5_callback_set(m_client, &RelaydConnection::onMessage);
    mosquitto_publish_v5_callback_set(m_client, &RelaydConnection::onPublish);
    // Sends small packets at once instead of collecting them, which concerns TCP only.
    if (!m_address.isSocket())
        mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
    if (m_announcePresence) {
        // Away for as long as the broker keeps the session, when there is one to keep.
        QByteArray will;
        mosquitto_property *willProperties = nullptr;
        // In the other case the will stays empty; published with the retain flag, it deletes the
        // presence.
        if (endsSessionOnLeave()) {
            RelaydPresence::Word away;
            away.online = false;
            away.confirms = true;
            will = RelaydPresence::payload(away);
            mosquitto_property_add_int32(&willProperties, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL,
                                         SessionExpirySeconds);
        }
        // The library owns the properties once it took them.
        if (mosquitto_will_set_v5(m_client,
                                  RelaydTopic::presence(m_clientName, m_clientId.presenceKey())
                                          .toUtf8()
                                          .constData(),
                                  will.size(), will.constData(), QoS, true, willProperties)
            != MOSQ_ERR_SUCCESS)
            mosquitto_property_free_all(&willProperties);
    }
    // Asked for on each attempt. m_withAccount lets onConnect tell a refused account from a
    // missing one.
    const RelaydAccount account = RelaydAccount::fromEnvironment();
    m_withAccount = account.isValid();
    // Left over from an earlier attempt, this would keep onDisconnect from reporting the next
    // loss.
    m_refused = false;
    if (account.isValid()) {
        mosquitto_username_pw_set(m_client, account.user().toUtf8().constData(),
                                  account.password().toUtf8().constData());
    }
    // Without an expiry an MQTT 5 session ends with its connection, whatever clean start
    // says. A session that never expired would go on taking every message for a client id
    // that is no longer used (the account's password changed) until the broker's limits.
    mosquitto_property *properties = nullptr;
    if (m_persistent)
        mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL,
                                     SessionExpirySeconds);
    // On success the socket is connected and the login is on its way, while m_open stays false
    // until the broker has answered.
    const int result
            = mosquitto_connect_bind_v5(m_client, QFile::encodeName(m_address.host()).constData(),
                                        m_address.port(), KeepAliveSeconds, nullptr, properties);
    mosquitto_property_free_all(&properties);
    if (result != MOSQ_ERR_SUCCESS) {
        // Taken before mosquitto_destroy, which may overwrite errno.
        const int savedErrno = errno;
        mosquitto_destroy(m_client);
        m_client = nullptr;
        failToConnect(result, savedErrno);
        scheduleReconnect();
        return false;
    }
    // A new connect brings a new socket, so the notifiers are made anew with it.
    const int socket = mosquitto_socket(m_client);
    m_reader = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, &RelaydConnection::readSocket);
    m_writer = new QSocketNotifier(socket, QSocketNotifier::Write, this);
    connect(m_writer, &QSocketNotifier::activated, this, &RelaydConnection::writeSocket);
    // tick measures ConnectLimitMs from here.
    m_connecting.start();
    m_tick.start();
    // The write notifier starts out enabled; this turns it off unless the library has something to
    // send.
    afterTraffic();
    return true;
}

// Does not schedule a new attempt: tick and afterTraffic do that themselves after calling it, and
// leave does not.
void RelaydConnection::dropConnection()
{
    m_open = false;
    m_tick.stop();
    // The socket is gone or going: its notifiers must not outlive it, even when one
    // of them is what brought us here.
    for (QSocketNotifier *notifier : {m_reader, m_writer}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_reader = m_writer = nullptr;
    if (m_client) {
        mosquitto_destroy(m_client);
        m_client = nullptr;
    }
}

// The pauses are 100, 200, 400, 800, 1600 and 3200 ms, then 5000 from there on, because the
// doubled 6400 is capped. The count starts over when onConnect sets m_backoffMs to 0.
void RelaydConnection::scheduleReconnect()
{
    m_backoffMs = m_backoffMs == 0 ? FirstRetryMs : qMin(m_backoffMs * 2, LastRetryMs);
    m_reconnect.start(m_backoffMs);
}

void RelaydConnection::fail(RelaydFailure failure, const QString &reason)
{
    // The exchange gives the old value, so the signal comes only when the failure really changes.
    if (m_failure.exchange(failure) != failure)
        Q_EMIT failureChanged(failure);
    // RelaydAddress has told what is wrong with the address.
    if (failure == m_reportedFailure || failure == RelaydFailure::BadAddress)
        return;
    // Compared by failure, not by text: when open has logged that the broker has not accepted yet,
    // the timeout in tick, also NoBroker, adds no second line.
    m_reportedFailure = failure;
    qWarning().noquote() << logName() << "has no bus at" << m_address.toString()
                         << QLatin1Char('(') + reason + QLatin1Char(')') << "and keeps trying";
}

void RelaydConnection::readSocket()
{
    if (!m_client)
        return;
    mosquitto_loop_read(m_client, 1);
    afterTraffic();
}

void RelaydConnection::writeSocket()
{
    if (!m_client)
        return;
    mosquitto_loop_write(m_client, 1);
    afterTraffic();
}

void RelaydConnection::tick()
{
    if (!m_client)
        return;
    // Sends the pings and notices a broker that no longer answers them, which no notifier would
    // report.
    mosquitto_loop_misc(m_client);
    // Checked once per tick, so an attempt is given up at the first tick after 15000 ms. Until
    // then open can be called again and waits for the same attempt.
    if (!m_open && m_connecting.elapsed() > ConnectLimitMs) {
        fail(RelaydFailure::NoBroker, QStringLiteral("the broker did not accept the connection"));
        dropConnection();
        scheduleReconnect();
        return;
    }
    afterTraffic();
}

void RelaydConnection::failToConnect(int result, int savedErrno)
{
    // A local socket that denies access is there but closed to this user, so RelaydSocketAccess is
    // asked for the particular failure instead of reporting NoBroker.
    if (m_address.isSocket() && result == MOSQ_ERR_ERRNO && savedErrno == EACCES) {
        const RelaydSocketAccess access = RelaydSocketAccess::ofRefused(m_address.host());
        fail(access.failure(), access.description());
        return;
    }
    fail(RelaydFailure::NoBroker, resultText(result, savedErrno));
}

bool RelaydConnection::settle(int result, const char *action, const QString &topic)
{
    // Saved first, because afterTraffic may make calls that change errno. The result returned is
    // that of the call, even when afterTraffic then drops the connection.
    const int savedErrno = errno;
    afterTraffic();
    if (result != MOSQ_ERR_SUCCESS) {
        qWarning().noquote() << logName() << "cannot" << action << topic << ":"
                             << resultText(result, savedErrno);
    }
    return result == MOSQ_ERR_SUCCESS;
}

void RelaydConnection::afterTraffic()
{
    if (!m_client)
        return;
    // The library closes the socket itself on errors, refusals and lost keep-alives; a negative
    // descriptor is the sign of it.
    if (mosquitto_socket(m_client) < 0) {
        dropConnection();
        scheduleReconnect();
        return;
    }
    // On only while data waits to go out: an idle socket is nearly always writable and would wake
    // the event loop without pause.
    m_writer->setEnabled(mosquitto_want_write(m_client));
}

} // namespace bus
