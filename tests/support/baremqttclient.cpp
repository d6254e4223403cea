/*
 * Drives one libmosquitto connection without a network thread: the broker's answers are handled
 * only inside mosquitto_loop, which serveUntil runs while a call waits and the timer's serve runs
 * in between. The callbacks therefore run in the thread that makes the calls and need no lock;
 * they file results in the members that the waiting calls test. connect has to come first, as
 * subscribe and publish fail without a client. Messages received stay listed across connections.
 */
#include "support/baremqttclient.h"

#include "relayd/relaydaddress.h"
#include "relayd/relaydtopic.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <mosquitto.h>
#include <mqtt_protocol.h>

namespace {

// Long enough for any test; the broker drops the session an hour after the client left.
constexpr int SessionExpirySeconds = 3600;
constexpr int ServeMs = 10;

} // namespace

BareMqttClient::BareMqttClient(const QString &accountFile)
{
    QFile file(accountFile);
    if (!accountFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // Other lines are skipped, and a key that comes twice takes its later value. From
        // "user=printer", mid(5) leaves "printer".
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("user="))
                m_user = line.mid(5);
            else if (line.startsWith("password="))
                m_password = line.mid(9);
        }
    }
    m_serving.setInterval(ServeMs);
    // Needs the QObject:: prefix, since this class's own connect hides the inherited one.
    QObject::connect(&m_serving, &QTimer::timeout, this, &BareMqttClient::serve);
}

BareMqttClient::~BareMqttClient()
{
    disconnect();
}

int BareMqttClient::connect(const QString &clientId, bool keepSession)
{
    // Ends any earlier connection first, or its client would leak when m_client is overwritten.
    disconnect();
    // A static local, so that the library is set up once per process, however many clients
    // connect.
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised)
    m_clientId = clientId;
    // The library hands the last argument back to the callbacks as self, which is how the static
    // functions find their object.
    m_client = mosquitto_new(clientId.toUtf8().constData(), !keepSession, this);
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(m_client, &BareMqttClient::onConnect);
    mosquitto_message_v5_callback_set(m_client, &BareMqttClient::onMessage);
    mosquitto_publish_v5_callback_set(m_client, &BareMqttClient::onPublish);
    if (!m_user.isEmpty())
        mosquitto_username_pw_set(m_client, m_user.constData(), m_password.constData());
    mosquitto_property *properties = nullptr;
    // Without an expiry interval an MQTT 5 session ends with its connection, even when no clean
    // start was asked for.
    if (keepSession)
        mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL,
                                     SessionExpirySeconds);
    const bus::RelaydAddress address = bus::RelaydAddress::fromEnvironment();
    // Reason codes start at 0, so -1 means no answer yet. It is reset before connecting, or the
    // answer to an earlier login would end the wait at once.
    m_connack = -1;
    m_sessionPresent = false;
    const int result
            = mosquitto_connect_bind_v5(m_client, QFile::encodeName(address.host()).constData(),
                                        address.port(), 10, nullptr, properties);
    mosquitto_property_free_all(&properties);
    if (result != MOSQ_ERR_SUCCESS || !serveUntil([this] { return m_connack >= 0; }))
        return -1;
    // After a refusal the timer stays off and the broker's code, above 0, is returned.
    if (m_connack == 0)
        m_serving.start();
    return m_connack;
}

void BareMqttClient::disconnect()
{
    m_serving.stop();
    if (!m_client)
        return;
    // The timer is stopped by now, and the null pointer set below turns later subscribe and
    // publish calls into failures instead of uses of a destroyed client.
    mosquitto_disconnect(m_client);
    mosquitto_destroy(m_client);
    m_client = nullptr;
}

bool BareMqttClient::subscribe(const QString &topic)
{
    return m_client
           && mosquitto_subscribe(m_client, nullptr, topic.toUtf8().constData(), 1)
                      == MOSQ_ERR_SUCCESS;
}

int BareMqttClient::publish(const QString &topic, const QByteArray &payload, bool retain)
{
    int messageId = 0;
    if (!m_client
        || mosquitto_publish(m_client, &messageId, topic.toUtf8().constData(), payload.size(),
                             payload.constData(), 1, retain)
                   != MOSQ_ERR_SUCCESS)
        return -1;
    // At QoS 1 the broker acknowledges each message by its id, and onPublish stores the code under
    // that id: id 3 answered with 16 makes this return 16.
    return serveUntil([this, messageId] { return m_acknowledged.contains(messageId); })
                   ? m_acknowledged.value(messageId)
                   : -1;
}

bool BareMqttClient::sync()
{
    const QString topic = bus::RelaydTopic::sync(m_clientId);
    // The counter is not reset on connect, so a marker still listed from an earlier sync or
    // connection cannot pass for this one: the third call waits for "3".
    const QByteArray marker = QByteArray::number(++m_markers);
    const auto markerCame = [this, topic, marker] {
        return std::any_of(m_messages.cbegin(), m_messages.cend(), [&](const Message &message) {
            return message.topic == topic && message.payload == marker;
        });
    };
    return subscribe(topic) && publish(topic, marker) == 0 && serveUntil(markerCame);
}

QStringList BareMqttClient::topicsSeen() const
{
    QStringList topics;
    for (const Message &message : m_messages)
        topics << message.topic;
    return topics;
}

void BareMqttClient::onConnect(mosquitto *, void *self, int result, int flags,
                               const mosquitto_property *)
{
    auto *client = static_cast<BareMqttClient *>(self);
    client->m_connack = result;
    // Bit 0 of the acknowledge flags says that the broker resumed a session.
    client->m_sessionPresent = (flags & 1) != 0;
}

void BareMqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *message,
                               const mosquitto_property *)
{
    // Copies topic and payload, because the library frees the message once the callback returns.
    static_cast<BareMqttClient *>(self)->m_messages.append(
            {QString::fromUtf8(message->topic),
             QByteArray(static_cast<const char *>(message->payload), message->payloadlen)});
}

void BareMqttClient::onPublish(mosquitto *, void *self, int messageId, int reasonCode,
                               const mosquitto_property *)
{
    static_cast<BareMqttClient *>(self)->m_acknowledged.insert(messageId, reasonCode);
}

bool BareMqttClient::serveUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(AnswerWaitMs);
    while (m_client && !done() && !deadline.hasExpired()) {
        // Waits at most 100 ms for traffic, so the deadline is looked at regularly; a lost
        // connection ends the wait early.
        if (mosquitto_loop(m_client, 100, 1) != MOSQ_ERR_SUCCESS)
            break;
    }
    // Asked once more, since the last round may have brought the answer just as the time ran out.
    return done();
}

void BareMqttClient::serve()
{
    // A timeout of 0 takes what is there and returns, so the event loop is not held up.
    if (m_client)
        mosquitto_loop(m_client, 0, 1);
}
