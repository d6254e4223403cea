#pragma once

#include "qtkit/abstractworkercontroller.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydfailure.h"
#include "relayd/relaydobject.h"

#include <QString>

namespace bus {

class RelaydMsgWorker;
class RelaydQueryWorker;

// Owns a client's two bus workers, each in a thread of its own. A program derives
// from it: its doStart creates the query worker, then the message worker, and hands
// both to initWorkers; its hooks wire the workers' signals to its own, queued. The
// controller's publish and loadObject reach the query worker through the library, and
// the query worker's failures come back the same way; sendCommand is the program's to
// connect to the query worker's slot.
class RelaydController : public qtkit::AbstractWorkerController
{
    Q_OBJECT
public:
    // answerLifetimeMs: how long the shared storage keeps an answer nobody takes.
    RelaydController(int answerLifetimeMs, const QString &clientName, QObject *parent = nullptr);

    QString clientName() const { return m_clientName; }
    // Why the client is not on the bus, as its query worker's connection last told:
    // None while it is, and before it has tried.
    RelaydFailure failure() const { return m_failure; }

Q_SIGNALS:
    void sendCommand(const bus::RelaydCommand &command);
    void publish(const bus::RelaydObject &object);
    void loadObject(const QString &name);
    // The query worker could not carry the request out (see RelaydQueryWorker).
    void commandFailed(const bus::RelaydCommand &command);
    void publishFailed(const bus::RelaydObject &object);
    void loadFailed(const QString &name);
    // failure() has changed.
    void failureChanged(bus::RelaydFailure failure);
    // A client of that bus name has come onto the bus (RelaydMessageReciever::clientArrived).
    void clientArrived(const QString &busName);
    // What the process's record of presences says may have changed
    // (RelaydMessageReciever::presenceChanged).
    void presenceChanged();

protected:
    // Gives the message worker the query worker's followed objects, calls both hooks,
    // then runs each worker in its thread. Either worker may be null.
    virtual void initWorkers(bus::RelaydMsgWorker *msgWorker, bus::RelaydQueryWorker *queryWorker);
    virtual void connectMsgWorker(bus::RelaydMsgWorker *worker);
    virtual void connectQueryWorker(bus::RelaydQueryWorker *worker);

private:
    void takeFailure(RelaydFailure failure);

    QString m_clientName;
    RelaydFailure m_failure = RelaydFailure::None;
};

} // namespace bus
