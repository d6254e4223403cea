/*
 * Carries out bus requests through one handler, which doStart creates and doStop deletes, and
 * reports those that fail by signal. Every request first goes through ensureOpen, which tries to
 * open a closed connection again, so a bus that was out of reach at the start can serve later
 * requests without a restart.
 */
#include "relayd/relaydqueryworker.h"

#include "relayd/relaydcommand.h"
#include "relayd/relaydmetatypes.h"
#include "relayd/relaydobject.h"
#include "relayd/relaydqueryhandler.h"

#include <QDebug>

namespace bus {

RelaydQueryWorker::RelaydQueryWorker(const QString &clientName, const QStringList &followedObjects,
                                     QObject *parent)
    : qtkit::AbstractWorker(parent)
    , m_clientName(clientName)
    , m_followedObjects(followedObjects)
{
    registerMetaTypes();
}

bool RelaydQueryWorker::doStart()
{
    if (m_handler)
        return true;
    m_handler = new RelaydQueryHandler(m_clientName, this);
    // Connected before open, so that a failure found while opening is passed on too.
    connect(m_handler, &RelaydConnection::failureChanged, this, &RelaydQueryWorker::failureChanged);
    m_handler->open();
    return true;
}

bool RelaydQueryWorker::doStop()
{
    // The QPointer turns null by itself here, so later requests fail in ensureOpen and a new
    // doStart builds a new handler.
    delete m_handler;
    return true;
}

void RelaydQueryWorker::sendCommand(const RelaydCommand &command)
{
    if (ensureOpen() && m_handler->sendCommand(command))
        return;
    qWarning() << "Could not send" << command << "over the bus";
    Q_EMIT commandFailed(command);
}

void RelaydQueryWorker::publish(const RelaydObject &object)
{
    if (ensureOpen() && m_handler->publish(object))
        return;
    qWarning() << "Could not publish" << object << "on the bus";
    Q_EMIT publishFailed(object);
}

void RelaydQueryWorker::loadObject(const QString &name)
{
    RelaydObject object;
    const RelaydQueryHandler::LoadStatus status
            = ensureOpen() ? m_handler->load(name, object) : RelaydQueryHandler::LoadStatus::Failed;
    if (status == RelaydQueryHandler::LoadStatus::Failed) {
        qWarning().noquote() << "Could not load" << name << "from the bus";
        Q_EMIT loadFailed(name);
        return;
    }
    // load left the object empty; the name lets the listener match this answer to its request.
    if (status == RelaydQueryHandler::LoadStatus::Absent)
        object.setName(name);
    Q_EMIT objectLoaded(object);
}

bool RelaydQueryWorker::ensureOpen()
{
    return m_handler && (m_handler->isOpen() || m_handler->open());
}

} // namespace bus
