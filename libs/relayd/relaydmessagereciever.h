#pragma once

#include "relayd/relaydconnection.h"

namespace bus {

class RelaydCommand;
class RelaydMessage;

// The message worker's connection: it takes the commands addressed to the client
// (when asked to) and the objects the client follows, and hands each on as it came.
// A client that takes commands announces its presence; every receiver keeps the
// process's record of who is present (RelaydPresence).
class RelaydMessageReciever : public RelaydConnection
{
    Q_OBJECT
public:
    RelaydMessageReciever(const QString &clientName, bool takeCommands,
                          const QStringList &followedObjects, QObject *parent = nullptr);
    ~RelaydMessageReciever() override;

    // Before the first open: the client confirms the commands that ask for it once it has
    // done them (RelaydMsgWorker::ConfirmsCommands), and its presence says so.
    void confirmCommands();

    // The broker has taken every subscription of this connection, so that what others
    // publish from now on reaches it: the marker sent after them has come back.
    bool isSubscribed() const { return m_subscribed; }
    // Tells the sender of a command that asked for it (needAck) that this client has done
    // it, under this client's bus name.
    void confirm(const RelaydCommand &command);

Q_SIGNALS:
    // Emitted inside the connection's traffic handling; receivers queue their work.
    void messageArrived(const bus::RelaydMessage &message);
    // A client of that bus name has announced itself: it has connected and subscribed
    // to its commands, or its presence was found on the bus after this connection's
    // own connect.
    void clientArrived(const QString &busName);
    // What the process's record of presences says (RelaydPresence) may have changed: a
    // presence came, went or changed, or this connection's record became complete or broke
    // off.
    void presenceChanged();

protected:
    void handleMessage(const RelaydMessage &message) override;
    void connected() override;
    void disconnected() override;

private:
    void recordPresence(const RelaydMessage &message, const QString &who);

    const quint64 m_presence;
    const bool m_takesCommands;
    // Counts the connects: the marker of an earlier one completes nothing.
    quint64 m_round = 0;
    bool m_subscribed = false;
};

} // namespace bus
