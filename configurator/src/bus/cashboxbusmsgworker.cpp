/*
 * Joins the bus under the application's name and hands each received object unchanged to
 * unprocessedObject().
 */
#include "bus/cashboxbusmsgworker.h"

#include "ventrixnames.h"

CashboxBusMsgWorker::CashboxBusMsgWorker()
    : bus::RelaydMsgWorker(QString::fromLatin1(ventrix::APP_NAME), ProcessCommands)
{ }

void CashboxBusMsgWorker::doProcessObject(bus::RelaydObject object)
{
    unprocessedObject(object);
}
