#pragma once

#include "relayd/relaydaddress.h"
#include "relayd/relaydclientid.h"
#include "relayd/relayddelivery.h"
#include "relayd/relaydfailure.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;
typedef struct mqtt5__property mosquitto_property;
class QSocketNotifier;

namespace bus {

class RelaydMessage;

// One client connection to the broker (RelaydAddress), logged in with the process's
// broker account (RelaydAccount), driven by the event loop of the thread it lives in: its
// socket is watched by notifiers, a once-a-second tick keeps it alive. When the broker
// goes away or turns it away it says why (failure), in the log once for each reason, and
// reconnects with growing pauses; the topics it follows are subscribed again on every
// connect, so retained objects arrive again. With an address that names no broker it never
// connects.
// Everything but isOpen and failure must be called in the connection's own thread.
class RelaydConnection : public QObject
{
    Q_OBJECT
public:
    ~RelaydConnection() override;

    // The bus name of the client.
    QString clientName() const { return m_clientName; }
    // The broker's name for this connection (RelaydClientId): for the broker only.
    QString clientId() const { return m_clientId.id(); }
    // Its name in the log: <client name>.<role>.<pid>, or <client name>.<role> for a
    // persistent session.
    QString logName() const { return m_clientId.logName(); }

    // Connected and acknowledged by the broker. Safe to ask from any thread.
    bool isOpen() const { return m_open; }
    // Why the last attempt to connect failed, or the connection broke; None while open and
    // before the first attempt. Safe to ask from any thread.
    RelaydFailure failure() const { return m_failure; }
    // Connects when closed and waits, at most OpenWaitMs, for the broker to accept; an
    // attempt the broker has not answered yet goes on in the background, up to
    // ConnectLimitMs, so that a slow broker is reached all the same.
    // On failure the connection keeps trying in the background.
    bool open();

    // Before the first open: the broker keeps this client's subscriptions, and the
    // messages that arrive for them while it is away, under a client id that stays the
    // same across restarts of the program (RelaydClientId::persistent), so that a
    // restarted program finds them again. A session the client leaves for good ends
    // SessionExpirySeconds after it left.
    void setPersistentSession();
    // Before the first open: while connected, the client's presence is a retained message
    // on the bus (RelaydTopic::presence), which says whether it confirms what it has done
    // (RelaydPresence). The client removes it when it leaves, and the broker through the
    // client's last will when the connection breaks; the last will of a client that
    // confirms and keeps a session says instead that it is away, until the session ends.
    // Such a client ends its session when it leaves: whoever waits for its confirmations
    // keeps what it sent until the client is back, and a session left behind would go on
    // taking commands for a client that may never come back.
    void announcePresence(bool confirms = false);

    static constexpr int OpenWaitMs = 2000;
    static constexpr int ConnectLimitMs = 15000;
    static constexpr quint32 SessionExpirySeconds = 24 * 3600;

Q_SIGNALS:
    // failure() has changed; emitted in the connection's thread.
    void failureChanged(bus::RelaydFailure failure);

protected:
    RelaydConnection(const QString &clientName, const QString &role, QObject *parent);

    // A client that confirms and keeps a session (announcePresence) ends it when it leaves.
    bool endsSessionOnLeave() const;
    // Leaves the bus in order, for good: the presence removed, the session ended where it
    // ends on leave, the broker told. A derived connection leaves in its own destructor,
    // while what the broker sends meanwhile can still be handled.
    void leave();
    // Subscribed now when open and again on every connect.
    void follow(const QString &topic);
    // Subscribed for the current connection only.
    bool subscribe(const QString &topic);
    void unsubscribe(const QString &topic);
    // messageId, when given, receives the number under which brokerAcknowledged reports
    // the broker's acknowledgement; 0 when nothing was sent.
    bool publishPayload(const QString &topic, const QByteArray &payload, bool retain,
                        int *messageId = nullptr);

    // Serves the connection without the event loop until done() holds, the
    // connection breaks or msecs have passed; true when done() held.
    bool waitFor(const std::function<bool()> &done, int msecs);

    // Called for every message, inside the connection's traffic handling: keep it
    // short and do not wait here.
    virtual void handleMessage(const RelaydMessage &message) = 0;
    // The broker has accepted the connection and the followed topics are subscribed;
    // and the connection was lost. Inside the traffic handling too.
    virtual void connected() { }
    virtual void disconnected() { }
    // The broker's acknowledgement of a message published on this connection: what it did
    // with it (Routed, NoReceiver, or NotDelivered when it refused it). Inside the traffic
    // handling too. A message whose connection breaks first is never acknowledged.
    virtual void brokerAcknowledged(int messageId, RelaydDelivery delivery)
    {
        Q_UNUSED(messageId)
        Q_UNUSED(delivery)
    }

private:
    static void onConnect(mosquitto *client, void *self, int result);
    static void onDisconnect(mosquitto *client, void *self, int reason);
    static void onMessage(mosquitto *client, void *self, const mosquitto_message *message,
                          const mosquitto_property *properties);
    static void onPublish(mosquitto *client, void *self, int messageId, int reasonCode,
                          const mosquitto_property *properties);

    bool connectToBroker();
    void dropConnection();
    void scheduleReconnect();
    // Records why the connection is not open, and logs it when the reason is new.
    void fail(RelaydFailure failure, const QString &reason);
    // Why the system refused the connection; result is mosquitto_connect's.
    void failToConnect(int result, int savedErrno);
    void readSocket();
    void writeSocket();
    void tick();
    // After every call into the client library: notice a closed socket, watch for writes.
    void afterTraffic();
    // afterTraffic for a call that gave result, which is logged when it failed.
    bool settle(int result, const char *action, const QString &topic);

    QString m_clientName;
    QString m_role;
    RelaydClientId m_clientId;
    RelaydAddress m_address;
    QStringList m_followed;
    mosquitto *m_client = nullptr;
    QSocketNotifier *m_reader = nullptr;
    QSocketNotifier *m_writer = nullptr;
    QTimer m_tick;
    QTimer m_reconnect;
    QElapsedTimer m_connecting;
    int m_backoffMs = 0;
    std::atomic<bool> m_open {false};
    std::atomic<RelaydFailure> m_failure {RelaydFailure::None};
    // The failure the log has told of, until the connection is open again.
    RelaydFailure m_reportedFailure = RelaydFailure::None;
    // Of the attempt under way: it logs in with an account of the process's; the broker
    // refused the login.
    bool m_withAccount = false;
    bool m_refused = false;
    bool m_persistent = false;
    bool m_announcePresence = false;
    bool m_confirms = false;
    bool m_leaving = false;
    // The message the broker acknowledged last.
    int m_lastAcknowledged = 0;
};

} // namespace bus
