#pragma once

#include "relayd/relaydconnection.h"
#include "relayd/relaydobject.h"

#include <QHash>

namespace bus {

class RelaydCommand;

// The query worker's connection: sends commands, publishes objects and loads the
// object the bus holds under a name.
class RelaydQueryHandler : public RelaydConnection
{
    Q_OBJECT
public:
    explicit RelaydQueryHandler(const QString &clientName, QObject *parent = nullptr);

    enum class LoadStatus { Found, Absent, Failed };

    // Blocks the calling thread, at most waitMs. Found and out filled with the
    // newest copy when the bus holds the object; Absent at once when it does not;
    // Failed when the bus is closed or does not answer in time, so that a caller never
    // mistakes a read that failed for an object that is not there.
    LoadStatus load(const QString &name, RelaydObject &out, int waitMs = LoadWaitMs);
    // True when load() found the object.
    bool loadObject(const QString &name, RelaydObject &out);
    // Retained on the bus when stored or permanent.
    bool publish(const RelaydObject &object);
    bool sendCommand(const RelaydCommand &command);
    // Sends one copy of the command, which the caller numbers copy, and reports what became
    // of it through commandDelivered, under its uid and that number. A copy that asks its
    // receiver to confirm (askConfirmation; needAck on the bus) is reported Confirmed once the
    // receiver it went to says, under its own name, that it has done the command. False, and
    // no report, when it could not be sent. Nothing is waited for here: a broker or a receiver
    // that answers late is simply waited for, as long as the connection lasts.
    bool deliverCommand(const RelaydCommand &command, quint64 copy, bool askConfirmation);

    static constexpr int LoadWaitMs = 2000;

Q_SIGNALS:
    // The broker's word on each copy (Routed, NoReceiver, or NotDelivered when it refused
    // it), or NotDelivered when the connection broke before the broker's word; and for a uid
    // whose receiver was asked to confirm, Confirmed (under the last copy that asked) when it
    // does, or NotDelivered when the connection broke before, since a confirmation that comes
    // meanwhile is lost. Emitted inside the connection's traffic handling.
    void commandDelivered(const QString &uid, quint64 copy, bus::RelaydDelivery delivery);

protected:
    void handleMessage(const RelaydMessage &message) override;
    void disconnected() override;
    void brokerAcknowledged(int messageId, RelaydDelivery delivery) override;

private:
    // The load in progress: the bus hands a retained object over before the marker
    // that was published after subscribing, so the marker ends the wait.
    struct Load
    {
        QString topic;
        QByteArray marker;
        bool markerSeen = false;
        bool found = false;
        RelaydObject object;
    };
    Load m_load;
    struct Copy
    {
        QString uid;
        quint64 copy = 0;
    };
    struct Awaited
    {
        // Whose confirmation counts.
        QString receiver;
        quint64 copy = 0;
    };
    // The copies the broker has not acknowledged yet, by message id.
    QHash<int, Copy> m_unacknowledged;
    // The commands whose receivers were asked to confirm them and have not, by uid.
    QHash<QString, Awaited> m_unconfirmed;
};

} // namespace bus
