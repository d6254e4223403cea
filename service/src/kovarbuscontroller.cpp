/*
 * Creates the two bus workers and wires their signals to the controller's own. The controller
 * mostly relays: what the message worker emits arrives at a controller signal or slot, and the
 * controller's signals lead on to the query worker. The connections are queued, so each call runs
 * in the receiver's thread and its arguments are copied on the way.
 */
#include "kovarbuscontroller.h"

#include "kovarbusmsgworker.h"
#include "kovarbusqueryworker.h"

#include "slipprint/textprinterdocument.h"
#include "zunderclient/zunderbus.h"

KovarBusController::KovarBusController(QObject *parent)
    : bus::RelaydController(ANSWER_LIFETIME_MS, QString::fromLatin1(core::zunderbus::BUS_NAME),
                            parent)
{
    // Queued connections can carry only types known to Qt's meta-object system. The second
    // registration adds the name without its namespace, for signatures that spell the type that
    // way.
    qRegisterMetaType<frprint::TextPrinterDocument>();
    qRegisterMetaType<frprint::TextPrinterDocument>("TextPrinterDocument");
}

bool KovarBusController::doStart()
{
    auto *queryWorker = new KovarBusQueryWorker;
    auto *msgWorker = new KovarBusMsgWorker;
    initWorkers(msgWorker, queryWorker);
    return true;
}

void KovarBusController::connectMsgWorker(bus::RelaydMsgWorker *worker)
{
    // A worker of another class gives null here and is left without these connections.
    auto *msgWorker = qobject_cast<KovarBusMsgWorker *>(worker);
    if (!msgWorker)
        return;
    // Both workers report loaded settings through this one controller signal, so a listener need
    // not know which of them saw the object.
    connect(msgWorker, &KovarBusMsgWorker::settingsLoaded, this,
            &KovarBusController::settingsLoaded, Qt::QueuedConnection);
    connect(msgWorker, &KovarBusMsgWorker::sendCommand, this, &bus::RelaydController::sendCommand,
            Qt::QueuedConnection);
    connect(msgWorker, &KovarBusMsgWorker::cashiersChanged, this,
            &KovarBusController::cashiersChanged, Qt::QueuedConnection);
    // Goes out as the controller's checkPrinterSettings, which connectQueryWorker() leads to the
    // query worker: a change made over the bus takes the same route as a check asked for by
    // another part of the service.
    connect(msgWorker, &KovarBusMsgWorker::printerSettingsChanged, this,
            &KovarBusController::checkPrinterSettings, Qt::QueuedConnection);
    connect(msgWorker, &KovarBusMsgWorker::publishObject, this, &bus::RelaydController::publish,
            Qt::QueuedConnection);
}

void KovarBusController::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    auto *queryWorker = qobject_cast<KovarBusQueryWorker *>(worker);
    if (!queryWorker)
        return;
    connect(queryWorker, &KovarBusQueryWorker::settingsLoaded, this,
            &KovarBusController::settingsLoaded, Qt::QueuedConnection);
    connect(queryWorker, &KovarBusQueryWorker::settingsReady, this,
            &KovarBusController::settingsReady, Qt::QueuedConnection);
    connect(this, &KovarBusController::checkPrinterSettings, queryWorker,
            &KovarBusQueryWorker::checkPrinterSettings, Qt::QueuedConnection);
    connect(this, &KovarBusController::print, queryWorker, &KovarBusQueryWorker::print,
            Qt::QueuedConnection);
    connect(this, &KovarBusController::printReceipt, queryWorker,
            &KovarBusQueryWorker::printReceipt, Qt::QueuedConnection);
    connect(queryWorker, &KovarBusQueryWorker::receiptDelivered, this,
            &KovarBusController::receiptDelivered, Qt::QueuedConnection);
    connect(this, &KovarBusController::testPrinter, queryWorker, &KovarBusQueryWorker::testPrinter,
            Qt::QueuedConnection);
    // The second half of the answer path: the message worker's sendCommand is joined to this
    // signal above, and from here the command reaches the query worker for sending.
    connect(this, &bus::RelaydController::sendCommand, queryWorker,
            &bus::RelaydQueryWorker::sendCommand, Qt::QueuedConnection);
    connect(this, &KovarBusController::cashiersChanged, queryWorker,
            &KovarBusQueryWorker::cashiersChanged, Qt::QueuedConnection);
}
