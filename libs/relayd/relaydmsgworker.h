#pragma once

#include "qtkit/abstractworker.h"
#include "relayd/recentuids.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydmessage.h"
#include "relayd/relaydobject.h"

#include <QPointer>
#include <QStringList>

namespace bus {

class RelaydMessageReciever;

// Receives what the bus sends the client, in a thread of its own, one message at a
// time: commands addressed to the client go to doProcessCommand, each uid once, and
// those that ask for it are confirmed to their sender once handled; answers (commands
// with a parentUid) go to the shared storage under that uid instead; objects the
// client follows are stored, then handed to doProcessObject.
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
    // See RelaydMessageReciever::clientArrived.
    void clientArrived(const QString &busName);

public Q_SLOTS:
    bool doStart() override;
    bool doStop() override;
    // Reads one message and routes it as above; malformed ones are logged and dropped.
    virtual void doProcessMessage(const bus::RelaydMessage &message);
    // Overrides take the names they know and pass the others back here.
    virtual void doProcessCommand(const bus::RelaydCommand &command);
    // Overrides pass the objects they do not take to unprocessedObject.
    virtual void doProcessObject(bus::RelaydObject object);

protected:
    void unprocessedObject(const RelaydObject &object);

private:
    void queueMessage(const RelaydMessage &message);

    QString m_clientName;
    Options m_options;
    QStringList m_followedObjects;
    QPointer<RelaydMessageReciever> m_reciever;
    RecentUids m_taken;
};

} // namespace bus

Q_DECLARE_OPERATORS_FOR_FLAGS(bus::RelaydMsgWorker::Options)
