/*
 * Loads named objects from the bus into the shared storage and signals when they can be read.
 * Three of the five names given to the base class are fetched at start; downloadSettings() later
 * repeats this for the fiscal-storage status alone.
 */
#include "bus/cashboxbusqueryworker.h"

#include "ventrixnames.h"

#include "relayd/relaydqueryhandler.h"
#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"
#include "zunderclient/cashier.h"
#include "zunderclient/vorntaxmap.h"
#include "zunderclient/zunderbus.h"

CashboxBusQueryWorker::CashboxBusQueryWorker()
    : bus::RelaydQueryWorker(QString::fromLatin1(ventrix::APP_NAME),
                             {fiscal::RegData::BUS_OBJECT_NAME,
                              QString::fromLatin1(core::Cashier::CASHIERS_OBJECT_NAME),
                              fiscal::FsStatus::OBJECT_NAME,
                              QString::fromLatin1(core::zunderbus::SETTINGS_OBJECT_NAME),
                              QString::fromLatin1(core::VornTaxMap::OBJECT_NAME)})
{ }

bool CashboxBusQueryWorker::doStart()
{
    const bool started = bus::RelaydQueryWorker::doStart();
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    // The base start comes first, and its success is not enough: fetch() uses the handler
    // unchecked, so it must exist and be open.
    if (started && handler && handler->isOpen()) {
        fetch(fiscal::RegData::BUS_OBJECT_NAME);
        fetch(QString::fromLatin1(core::Cashier::CASHIERS_OBJECT_NAME));
        fetch(fiscal::FsStatus::OBJECT_NAME);
        // Sent after all three attempts, whatever each returned, so a receiver must allow for an
        // object that is not in the storage.
        Q_EMIT settingsReady();
    }
    return started;
}

void CashboxBusQueryWorker::downloadSettings()
{
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    // Here the signal depends on the fetch: no signal means that nothing new was stored.
    if (handler && handler->isOpen() && fetch(fiscal::FsStatus::OBJECT_NAME))
        Q_EMIT settingsLoaded();
}

// The caller must have checked the query handler. A failed load returns before store(), so what
// the storage held stays.
bool CashboxBusQueryWorker::fetch(const QString &name)
{
    bus::RelaydObject object;
    if (!queryHandler()->loadObject(name, object))
        return false;
    storage().store(object);
    return true;
}
