#include "support/busworkersopen.h"

#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydmsgworker.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydqueryworker.h"

#include <QMetaObject>

bool busWorkersOpen(bus::RelaydQueryWorker *queryWorker, bus::RelaydMsgWorker *msgWorker)
{
    if (!queryWorker || !msgWorker)
        return false;
    bool queryOpen = false;
    QMetaObject::invokeMethod(
            queryWorker,
            [&] { queryOpen = queryWorker->queryHandler() && queryWorker->queryHandler()->isOpen(); },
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
