#pragma once

#include "relayd/relaydconnection.h"
#include "relayd/relaydobject.h"

#include <QHash>
#include <QSet>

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

    // Blocks the calling thread, at most LoadWaitMs. Found and out filled with the
    // newest copy when the bus holds the object; Absent at once when it does not;
    // Failed when the bus is closed or does not answer in time, so that a caller never
    // mistakes a read that failed for an object that is not there.
    LoadStatus load(const QString &name, RelaydObject &out);
    // True when load() found the object.
    bool loadObject(const QString &name, RelaydObject &out);
    // Retained on the bus when stored or permanent.
    bool publish(const RelaydObject &object);
    bool sendCommand(const RelaydCommand &command);
    // Sends the command asking its receiver to confirm that it took it (needAck), and
    // reports what became of it through commandDelivered, under its uid. False, and no
    // report, when it could not be sent. Nothing is waited for here: a broker or a receiver
    // that answers late is simply waited for, as long as the connection lasts.
    bool deliverCommand(const RelaydCommand &command);

    static constexpr int LoadWaitMs = 2000;

Q_SIGNALS:
    // Delivered once the receiver has confirmed it took the command, whatever came before;
    // NoReceiver when the broker routed it to nobody; NotDelivered when the broker refused
    // it, or the connection broke before the receiver confirmed it. A command the broker
    // routed or keeps for the receiver's session is reported only when the receiver
    // confirms it or the connection breaks. The same uid sent again is reported again.
    // Emitted inside the connection's traffic handling.
    void commandDelivered(const QString &uid, bus::RelaydDelivery delivery);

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
    // The commands whose receivers have not confirmed them yet, by uid, and of those the
    // messages the broker has not acknowledged yet.
    QSet<QString> m_unconfirmed;
    QHash<int, QString> m_unacknowledged;
};

} // namespace bus
