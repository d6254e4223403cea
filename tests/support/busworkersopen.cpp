#include "support/busworkersopen.h"

#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydmsgworker.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydqueryworker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

namespace {

// How many of the two workers are connected; the message worker once the broker has
// taken its subscriptions, or a command sent at once by another client could pass them.
int openWorkers(bus::RelaydQueryWorker *queryWorker, bus::RelaydMsgWorker *msgWorker)
{
    if (!queryWorker || !msgWorker)
        return 0;
    bool queryOpen = false;
    QMetaObject::invokeMethod(
            queryWorker,
            [&] {
                queryOpen = queryWorker->queryHandler() && queryWorker->queryHandler()->isOpen();
            },
            Qt::BlockingQueuedConnection);
    bool msgOpen = false;
    QMetaObject::invokeMethod(
            msgWorker,
            [&] {
                msgOpen = msgWorker->messageReciever()
                          && msgWorker->messageReciever()->isSubscribed();
            },
            Qt::BlockingQueuedConnection);
    return int(queryOpen) + int(msgOpen);
}

} // namespace

bool busWorkersOpen(bus::RelaydQueryWorker *queryWorker, bus::RelaydMsgWorker *msgWorker)
{
    return openWorkers(queryWorker, msgWorker) == 2;
}

bool waitForBusWorkers(bus::RelaydMsgWorker *msgWorker, bus::RelaydQueryWorker *queryWorker,
                       int msecs, BusWorkersState wanted)
{
    const int wantedOpen = wanted == BusWorkersState::Open ? 2 : 0;
    const QDeadlineTimer deadline(msecs);
    while (openWorkers(queryWorker, msgWorker) != wantedOpen) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // What the workers reported before (a load that failed while the bus was away)
    // reaches the caller now, not in the middle of its next call.
    QCoreApplication::processEvents();
    return true;
}
