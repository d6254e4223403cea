#pragma once

#include "qtkit/abstractworker.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydmessage.h"
#include "relayd/relaydobject.h"
#include "relayd/takencommands.h"

#include <QPointer>
#include <QStringList>

namespace bus {

class RelaydMessageReciever;

// Receives what the bus sends the client, in a thread of its own, one message at a
// time: commands addressed to the client go to doProcessCommand, each uid once; answers
// (commands with a parentUid) go to the shared storage under that uid instead; objects
// the client follows are stored, then handed to doProcessObject.
//
// A worker that confirms (ConfirmsCommands) tells the sender of a command that asks for it
// (needAck) when the command is done for good: its handler says so through commandDone, or
// through commandFailed that it is not, and the next copy is handed to it again. A copy of a
// command in hand is dropped; a copy of one done is confirmed again, not done again. No other
// worker confirms anything.
class RelaydMsgWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    enum Option {
        NoOptions = 0x0,
        // Take the commands and answers addressed to the client; without it the
        // worker only follows objects.
        ProcessCommands = 0x1,
        // Keep a persistent session under a stable client id, so that what is sent to
        // the client while it is away (its own restart, or the broker's) reaches it
        // when it is back.
        PersistentSession = 0x2,
        // Confirm the commands that ask for it once they are done (see above), and say so
        // in the client's presence, so that their senders wait for the confirmation.
        ConfirmsCommands = 0x4,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit RelaydMsgWorker(const QString &clientName, Options options = ProcessCommands,
                             QObject *parent = nullptr);

    QString clientName() const { return m_clientName; }
    QStringList followedObjects() const { return m_followedObjects; }
    // Before the worker starts; the controller hands over the query worker's list.
    void setFollowedObjects(const QStringList &names) { m_followedObjects = names; }

    // Empty before doStart and after doStop; use it in the worker's thread only.
    QPointer<RelaydMessageReciever> messageReciever() const { return m_reciever; }

Q_SIGNALS:
    // See RelaydMessageReciever::clientArrived and presenceChanged.
    void clientArrived(const QString &busName);
    void presenceChanged();

public Q_SLOTS:
    bool doStart() override;
    bool doStop() override;
    // Reads one message and routes it as above; malformed ones are logged and dropped.
    virtual void doProcessMessage(const bus::RelaydMessage &message);
    // Overrides take the names they know and pass the others back here.
    virtual void doProcessCommand(const bus::RelaydCommand &command);
    // Overrides pass the objects they do not take to unprocessedObject.
    virtual void doProcessObject(bus::RelaydObject object);
    // For a worker that confirms: the command that asked for it is done for good (a
    // receipt printed, or kept where it cannot be lost), or it failed and is to be done
    // when it comes again.
    void commandDone(const bus::RelaydCommand &command);
    void commandFailed(const bus::RelaydCommand &command);

protected:
    void unprocessedObject(const RelaydObject &object);

private:
    void queueMessage(const RelaydMessage &message);
    // The command is to be confirmed once done.
    bool awaitsConfirmation(const RelaydCommand &command) const;

    QString m_clientName;
    Options m_options;
    QStringList m_followedObjects;
    QPointer<RelaydMessageReciever> m_reciever;
    TakenCommands m_taken;
};

} // namespace bus

Q_DECLARE_OPERATORS_FOR_FLAGS(bus::RelaydMsgWorker::Options)
