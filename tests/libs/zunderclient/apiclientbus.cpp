/*
 * Runs a bus client from two workers, one for messages and one for commands and shared objects,
 * and ties API objects to it. A command emitted by an API object is re-emitted by this controller
 * and queued to the query worker; loaded objects and failures travel back the same way. doStart()
 * creates the workers, and the wait methods look at both.
 */
#include "apiclientbus.h"

#include "support/busworkersopen.h"

#include "relayd/relaydmsgworker.h"
#include "relayd/relaydqueryworker.h"
#include "zunderclient/vorntaxmap.h"
#include "zunderclient/zunderbus.h"
#include "zunderclient/zunderexternalapi.h"

ApiClientBus::ApiClientBus(const QString &name)
    : bus::RelaydController(300000, name)
{ }

ApiClientBus::~ApiClientBus()
{
    // Stops while this class's part still exists; from the base destructor a virtual call would no
    // longer reach the overrides here.
    stop();
}

core::ZunderExternalApi *ApiClientBus::createZunderApi(QObject *parent)
{
    auto *api = new core::ZunderExternalApi(clientName(), parent);
    connect(api, &core::ZunderExternalApi::sendCommand, this, &ApiClientBus::sendCommand);
    connect(api, &core::ZunderExternalApi::publish, this, &ApiClientBus::publish);
    connect(api, &core::ZunderExternalApi::loadObject, this, &ApiClientBus::loadObject);
    // Every API object made here hears every loaded object, including those another one asked for.
    connect(this, &ApiClientBus::objectLoaded, api, &core::ZunderExternalApi::objectLoaded);
    connect(this, &bus::RelaydController::commandFailed, api,
            &core::ZunderExternalApi::commandFailed);
    connect(this, &bus::RelaydController::publishFailed, api,
            &core::ZunderExternalApi::publishFailed);
    connect(this, &bus::RelaydController::loadFailed, api, &core::ZunderExternalApi::loadFailed);
    return api;
}

bool ApiClientBus::waitUntilOpen(int msecs) const
{
    return waitForBusWorkers(m_msgWorker, m_queryWorker, msecs);
}

bool ApiClientBus::waitUntilClosed(int msecs) const
{
    return waitForBusWorkers(m_msgWorker, m_queryWorker, msecs, BusWorkersState::Closed);
}

bool ApiClientBus::doStart()
{
    m_queryWorker = new bus::RelaydQueryWorker(
            clientName(), {QLatin1String(core::zunderbus::SETTINGS_OBJECT_NAME),
                           QLatin1String(core::VornTaxMap::OBJECT_NAME)});
    m_msgWorker = new bus::RelaydMsgWorker(clientName());
    initWorkers(m_msgWorker, m_queryWorker);
    return true;
}

void ApiClientBus::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    if (!worker)
        return;
    // Queued, so the slot runs from the worker's own event loop and not inside the caller's emit.
    connect(this, &ApiClientBus::sendCommand, worker, &bus::RelaydQueryWorker::sendCommand,
            Qt::QueuedConnection);
    connect(worker, &bus::RelaydQueryWorker::objectLoaded, this, &ApiClientBus::objectLoaded,
            Qt::QueuedConnection);
}
