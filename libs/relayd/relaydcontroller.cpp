/*
 * Connects the controller to up to two workers that run in threads: requests to publish or load go
 * to the query worker, and its failures, like the message worker's news of clients, come back as
 * the controller's own signals. The connections made here are queued, so a slot runs in its
 * receiver's thread. initWorkers does the wiring and starts the threads last.
 */
#include "relayd/relaydcontroller.h"

#include "relayd/relaydmetatypes.h"
#include "relayd/relaydmsgworker.h"
#include "relayd/relaydqueryworker.h"
#include "relayd/sharedobjectsstorage.h"

#include <QThread>

namespace bus {

RelaydController::RelaydController(int answerLifetimeMs, const QString &clientName, QObject *parent)
    : qtkit::AbstractWorkerController(parent)
    , m_clientName(clientName)
{
    // Queued connections store copies of their arguments, so the types must be registered before
    // the first signal.
    registerMetaTypes();
    SharedObjectsStorage::setAnswerLifetime(answerLifetimeMs);
}

void RelaydController::initWorkers(RelaydMsgWorker *msgWorker, RelaydQueryWorker *queryWorker)
{
    // New connections: what the last ones met is no longer known to hold.
    takeFailure(RelaydFailure::None);
    // Called directly, which is possible only while no worker thread has been started.
    if (msgWorker && queryWorker)
        msgWorker->setFollowedObjects(queryWorker->followedObjects());
    QThread *queryThread = queryWorker ? addWorkerToThread(queryWorker) : nullptr;
    QThread *msgThread = msgWorker ? addWorkerToThread(msgWorker) : nullptr;
    if (queryWorker) {
        connect(this, &RelaydController::publish, queryWorker, &RelaydQueryWorker::publish,
                Qt::QueuedConnection);
        connect(this, &RelaydController::loadObject, queryWorker, &RelaydQueryWorker::loadObject,
                Qt::QueuedConnection);
        connect(queryWorker, &RelaydQueryWorker::commandFailed, this,
                &RelaydController::commandFailed, Qt::QueuedConnection);
        connect(queryWorker, &RelaydQueryWorker::publishFailed, this,
                &RelaydController::publishFailed, Qt::QueuedConnection);
        connect(queryWorker, &RelaydQueryWorker::loadFailed, this, &RelaydController::loadFailed,
                Qt::QueuedConnection);
        // Before a request's failure, which the worker reports after it: whoever hears of
        // that finds the reason here.
        connect(queryWorker, &RelaydQueryWorker::failureChanged, this,
                &RelaydController::takeFailure, Qt::QueuedConnection);
    }
    if (msgWorker) {
        connect(msgWorker, &RelaydMsgWorker::clientArrived, this, &RelaydController::clientArrived,
                Qt::QueuedConnection);
        connect(msgWorker, &RelaydMsgWorker::presenceChanged, this,
                &RelaydController::presenceChanged, Qt::QueuedConnection);
    }
    // Both are called even when the worker is missing, so the pointer they get may be null.
    connectMsgWorker(msgWorker);
    connectQueryWorker(queryWorker);
    // Started after all the wiring, so that no early signal of a worker is lost.
    if (queryThread)
        queryThread->start();
    if (msgThread)
        msgThread->start();
}

void RelaydController::takeFailure(RelaydFailure failure)
{
    if (failure == m_failure)
        return;
    // Set before the signal, so that a slot which asks for the failure finds the new one.
    m_failure = failure;
    Q_EMIT failureChanged(failure);
}

void RelaydController::connectMsgWorker(RelaydMsgWorker *) { }

void RelaydController::connectQueryWorker(RelaydQueryWorker *) { }

} // namespace bus
