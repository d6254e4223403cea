/*
 * Wires the bus workers and the fiscal-core API objects together, with the controller's own
 * signals as the hub. A command from an API object or the message worker is emitted again as the
 * controller's sendCommand, which the query worker receives; loaded objects come back through
 * objectLoaded to the API objects. The connections to the workers are queued, so each receiver
 * runs in its own thread's event loop.
 */
#include "bus/cashboxbuscontroller.h"

#include "bus/cashboxbusmsgworker.h"
#include "bus/cashboxbusqueryworker.h"
#include "ventrixnames.h"

#include "zunderclient/zunderexternalapi.h"

CashboxBusController::CashboxBusController(QObject *parent)
    : bus::RelaydController(ANSWER_LIFETIME_MS, QString::fromLatin1(ventrix::APP_NAME), parent)
{ }

bool CashboxBusController::doStart()
{
    // The workers are made without a parent, since a QObject that has one cannot be moved to
    // another thread.
    auto *queryWorker = new CashboxBusQueryWorker;
    auto *msgWorker = new CashboxBusMsgWorker;
    initWorkers(msgWorker, queryWorker);
    return true;
}

// The cast reaches the signals that the base type lacks; a worker of another type gets no
// connections here.
void CashboxBusController::connectMsgWorker(bus::RelaydMsgWorker *worker)
{
    auto *msgWorker = qobject_cast<CashboxBusMsgWorker *>(worker);
    if (!msgWorker)
        return;
    connect(msgWorker, &CashboxBusMsgWorker::settingsLoaded, this,
            &CashboxBusController::settingsLoaded, Qt::QueuedConnection);
    // Signal to signal: the command travels on over the link to the query worker made in
    // connectQueryWorker().
    connect(msgWorker, &CashboxBusMsgWorker::sendCommand, this, &bus::RelaydController::sendCommand,
            Qt::QueuedConnection);
}

void CashboxBusController::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    auto *queryWorker = qobject_cast<CashboxBusQueryWorker *>(worker);
    if (!queryWorker)
        return;
    connect(queryWorker, &CashboxBusQueryWorker::settingsLoaded, this,
            &CashboxBusController::settingsLoaded, Qt::QueuedConnection);
    connect(queryWorker, &CashboxBusQueryWorker::settingsReady, this,
            &CashboxBusController::settingsReady, Qt::QueuedConnection);
    connect(queryWorker, &bus::RelaydQueryWorker::objectLoaded, this,
            &CashboxBusController::objectLoaded, Qt::QueuedConnection);
    connect(this, &bus::RelaydController::sendCommand, queryWorker,
            &bus::RelaydQueryWorker::sendCommand, Qt::QueuedConnection);
}

// Every API object made here hears all loaded objects and failures of the controller, not just the
// answers to its own requests. Qt drops the connections when the object is destroyed with its
// parent.
core::ZunderExternalApi *CashboxBusController::createZunderApi(QObject *parent)
{
    auto *api = new core::ZunderExternalApi(clientName(), parent);
    connect(api, &core::ZunderExternalApi::sendCommand, this, &bus::RelaydController::sendCommand);
    connect(api, &core::ZunderExternalApi::publish, this, &bus::RelaydController::publish);
    connect(api, &core::ZunderExternalApi::loadObject, this, &bus::RelaydController::loadObject);
    connect(this, &CashboxBusController::objectLoaded, api, &core::ZunderExternalApi::objectLoaded);
    connect(this, &bus::RelaydController::commandFailed, api,
            &core::ZunderExternalApi::commandFailed);
    connect(this, &bus::RelaydController::publishFailed, api,
            &core::ZunderExternalApi::publishFailed);
    connect(this, &bus::RelaydController::loadFailed, api, &core::ZunderExternalApi::loadFailed);
    return api;
}
