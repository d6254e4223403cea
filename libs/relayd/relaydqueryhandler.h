#pragma once

#include "relayd/relaydconnection.h"
#include "relayd/relaydobject.h"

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
    // Sends the command and waits, at most DeliverWaitMs, for the broker's word on it (its
    // QoS 1 acknowledgement). Delivered only when the broker routed it to the receiver, or
    // keeps it for the receiver's persistent session while the receiver is away.
    RelaydDelivery deliverCommand(const RelaydCommand &command);

    static constexpr int LoadWaitMs = 2000;
    static constexpr int DeliverWaitMs = 2000;

protected:
    void handleMessage(const RelaydMessage &message) override;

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
};

} // namespace bus
