#include "support/busworkersopen.h"

#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydmsgworker.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydqueryworker.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

bool busWorkersOpen(bus::RelaydQueryWorker *queryWorker, bus::RelaydMsgWorker *msgWorker)
{
    if (!queryWorker || !msgWorker)
        return false;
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
                msgOpen = msgWorker->messageReciever() && msgWorker->messageReciever()->isOpen();
            },
            Qt::BlockingQueuedConnection);
    return queryOpen && msgOpen;
}

bool waitForBusWorkers(bus::RelaydMsgWorker *msgWorker, bus::RelaydQueryWorker *queryWorker,
                       int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (!busWorkersOpen(queryWorker, msgWorker)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
