/*
 * Gives a test its own client on the relayd bus, which sends commands itself or carries the
 * traffic of a ZunderExternalApi. Starting it creates the two workers; commands then leave as
 * signals to the query worker, and request() picks answers out of SharedObjectsStorage by uid.
 */
#include "buspeer.h"

#include "relayd/relaydmsgworker.h"
#include "relayd/relaydqueryworker.h"
#include "relayd/sharedobjectsstorage.h"
#include "zunderclient/zunderexternalapi.h"

#include <QtTest>

BusPeer::BusPeer(const QString &clientName, const QStringList &followed)
    : bus::RelaydController(60000, clientName)
    , m_followed(followed)
{ }

BusPeer::~BusPeer()
{
    // Stopped here, while the overrides and m_followed still exist; in the base destructor they
    // would be gone.
    stop();
}

bool BusPeer::doStart()
{
    auto *queryWorker = new bus::RelaydQueryWorker(clientName(), m_followed);
    auto *msgWorker = new bus::RelaydMsgWorker(clientName());
    initWorkers(msgWorker, queryWorker);
    return true;
}

void BusPeer::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    // Queued, so the slot runs from the event loop of the worker's thread.
    connect(this, &bus::RelaydController::sendCommand, worker, &bus::RelaydQueryWorker::sendCommand,
            Qt::QueuedConnection);
    connect(worker, &bus::RelaydQueryWorker::objectLoaded, this, &BusPeer::objectLoaded,
            Qt::QueuedConnection);
}

void BusPeer::serve(core::ZunderExternalApi *api)
{
    connect(api, &core::ZunderExternalApi::sendCommand, this, &bus::RelaydController::sendCommand);
    connect(api, &core::ZunderExternalApi::publish, this, &bus::RelaydController::publish);
    connect(api, &core::ZunderExternalApi::loadObject, this, &bus::RelaydController::loadObject);
    connect(this, &BusPeer::objectLoaded, api, &core::ZunderExternalApi::objectLoaded);
    connect(this, &bus::RelaydController::commandFailed, api,
            &core::ZunderExternalApi::commandFailed);
    connect(this, &bus::RelaydController::publishFailed, api,
            &core::ZunderExternalApi::publishFailed);
    connect(this, &bus::RelaydController::loadFailed, api, &core::ZunderExternalApi::loadFailed);
}

QString BusPeer::send(const QString &name, const QVariantMap &params)
{
    bus::RelaydCommand command;
    command.setName(name);
    command.setParams(params);
    command.setSender(clientName());
    command.setReciever(QStringLiteral("zunder"));
    command.setDateTime(QDateTime::currentDateTime());
    command.setNeedAnswer(true);
    command.genUid();
    // Stored before the signal goes out, so a directly connected slot already finds the new
    // request.
    m_lastRequest = command;
    Q_EMIT sendCommand(command);
    return command.uid();
}

bus::RelaydCommand BusPeer::request(const QString &name, const QVariantMap &params, int msecs)
{
    const QString uid = send(name, params);
    bus::SharedObjectsStorage storage;
    // Waiting keeps the event loop running, which queued signals need. On timeout the caller gets
    // a default-constructed command.
    if (!QTest::qWaitFor([&] { return storage.containsAnswer(uid); }, msecs))
        return bus::RelaydCommand();
    return storage.takeCmd(uid);
}
