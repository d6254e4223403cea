#pragma once

#include "qtkit/abstractworker.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydfailure.h"
#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"

#include <QPointer>
#include <QStringList>

namespace bus {

class RelaydQueryHandler;

// Speaks to the bus for the client, in a thread of its own: sends commands, publishes
// objects and loads them on request. The objects it follows are followed by the
// message worker of the same controller, which keeps their newest copies in the
// shared storage.
class RelaydQueryWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    RelaydQueryWorker(const QString &clientName, const QStringList &followedObjects,
                      QObject *parent = nullptr);

    QString clientName() const { return m_clientName; }
    QStringList followedObjects() const { return m_followedObjects; }

    // Empty before doStart and after doStop; use it in the worker's thread only.
    QPointer<RelaydQueryHandler> queryHandler() const { return m_handler; }
    SharedObjectsStorage &storage() { return m_storage; }

Q_SIGNALS:
    // Answers loadObject: the object, or, when the bus holds none, an object that
    // carries nothing but the name. A load that failed gets loadFailed instead.
    void objectLoaded(const bus::RelaydObject &object);
    // A request that was not carried out, because the bus is not reachable or would not
    // take it, comes back at once with a log line, so that nobody waits for its answer.
    void commandFailed(const bus::RelaydCommand &command);
    void publishFailed(const bus::RelaydObject &object);
    void loadFailed(const QString &name);
    // Why its connection is not on the bus (RelaydConnection::failure), whenever that
    // changes.
    void failureChanged(bus::RelaydFailure failure);

public Q_SLOTS:
    // Connects to the bus; true also when the bus is not reachable yet, which the
    // handler's isOpen tells. Subclasses run it first and go on when it gave true.
    bool doStart() override;
    bool doStop() override;
    // Each reports its failure with the matching signal.
    void sendCommand(const bus::RelaydCommand &command);
    void publish(const bus::RelaydObject &object);
    void loadObject(const QString &name);

private:
    bool ensureOpen();

    QString m_clientName;
    QStringList m_followedObjects;
    QPointer<RelaydQueryHandler> m_handler;
    SharedObjectsStorage m_storage;
};

} // namespace bus
