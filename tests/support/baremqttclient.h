#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;
typedef struct mqtt5__property mosquitto_property;

// A bare MQTT 5 client on the bus's broker (RELAYD_ADDRESS), as any program that does not
// use the bus library, or any account that knows a broker login, could run one: it logs
// in under whatever client id it is given, and puts on the bus, and takes from it, exactly
// what it is told to. Its calls serve the connection until the broker has answered; in
// between, the event loop of its thread serves it, so that what is published to it arrives.
//
//     BareMqttClient printService(broker.accountFile());
//     QVERIFY(printService.connect(QStringLiteral("shop.printer"), true) == 0);
//     QVERIFY(printService.subscribe(QStringLiteral("relayd/cmd/printservice")));
class BareMqttClient : public QObject
{
    Q_OBJECT
public:
    struct Message
    {
        QString topic;
        QByteArray payload;
    };

    // The login of an account file (user= and password= lines); none without one.
    explicit BareMqttClient(const QString &accountFile = QString());
    ~BareMqttClient() override;

    // Logs in under the client id; with keepSession, asking for the session the broker keeps
    // under it, which outlives the connection by an hour. The broker's answer: 0 when it let
    // the client in, -1 when there was none.
    int connect(const QString &clientId, bool keepSession = false);
    // Leaves the bus as a program that ends in order.
    void disconnect();
    // The broker handed it a session it kept under that id.
    bool tookASession() const { return m_sessionPresent; }

    bool subscribe(const QString &topic);
    // The broker's reason code for the message: 0 when it routed it, 16 when nobody
    // subscribes, -1 when it did not answer.
    int publish(const QString &topic, const QByteArray &payload, bool retain = false);
    // Everything the broker had for it has come: a marker on its own corner has come back.
    bool sync();

    QList<Message> messages() const { return m_messages; }
    QStringList topicsSeen() const;

    static constexpr int AnswerWaitMs = 10000;

private:
    static void onConnect(mosquitto *client, void *self, int result, int flags,
                          const mosquitto_property *properties);
    static void onMessage(mosquitto *client, void *self, const mosquitto_message *message,
                          const mosquitto_property *properties);
    static void onPublish(mosquitto *client, void *self, int messageId, int reasonCode,
                          const mosquitto_property *properties);
    bool serveUntil(const std::function<bool()> &done);
    void serve();

    QByteArray m_user;
    QByteArray m_password;
    QString m_clientId;
    mosquitto *m_client = nullptr;
    QTimer m_serving;
    int m_connack = -1;
    bool m_sessionPresent = false;
    int m_markers = 0;
    QHash<int, int> m_acknowledged;
    QList<Message> m_messages;
};
