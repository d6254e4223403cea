#include "relayd/relaydmsgworker.h"

#include "relayd/loglinetext.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydmessage.h"
#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydmetatypes.h"
#include "relayd/relaydobject.h"
#include "relayd/relaydtopic.h"
#include "relayd/sharedobjectsstorage.h"

#include "qtkit/loggermanager.h"

#include <QDebug>

namespace bus {

RelaydMsgWorker::RelaydMsgWorker(const QString &clientName, Options options, QObject *parent)
    : qtkit::AbstractWorker(parent)
    , m_clientName(clientName)
    , m_options(options)
{
    registerMetaTypes();
}

bool RelaydMsgWorker::doStart()
{
    if (m_reciever)
        return true;
    m_reciever = new RelaydMessageReciever(m_clientName, m_options.testFlag(ProcessCommands),
                                           m_followedObjects, this);
    connect(m_reciever, &RelaydMessageReciever::messageArrived, this,
            &RelaydMsgWorker::queueMessage);
    connect(m_reciever, &RelaydMessageReciever::clientArrived, this,
            &RelaydMsgWorker::clientArrived);
    if (m_options.testFlag(PersistentSession))
        m_reciever->setPersistentSession();
    m_reciever->open();
    return true;
}

bool RelaydMsgWorker::doStop()
{
    delete m_reciever;
    return true;
}

void RelaydMsgWorker::doProcessMessage(const RelaydMessage &message)
{
    QString name;
    switch (RelaydTopic::kindOf(message.topic(), &name)) {
    case RelaydTopic::Command: {
        RelaydCommand command;
        if (!message.readCommand(command))
            return;
        if (command.isAnswer()) {
            const bool expected = SharedObjectsStorage().store(command);
            if (LoggerManager::isDebugEnabled())
                qDebug() << (expected ? "Answer" : "Dropped an answer no call waits for:")
                         << command;
            return;
        }
        if (!m_taken.isNew(command.uid())) {
            qDebug() << "Dropped a command taken before:" << command;
        } else {
            if (LoggerManager::isDebugEnabled())
                qDebug() << "Command" << command;
            doProcessCommand(command);
        }
        // Again for a repeat: the sender sends it again because no confirmation reached it.
        if (command.needAck() && m_reciever)
            m_reciever->confirm(command);
        return;
    }
    case RelaydTopic::Object: {
        if (message.payload().isEmpty()) {
            qDebug().noquote() << "The object" << logLineText(name) << "was removed from the bus";
            SharedObjectsStorage().remove(name);
            return;
        }
        RelaydObject object;
        if (!message.readObject(object))
            return;
        if (LoggerManager::isDebugEnabled())
            qDebug() << "Object" << object;
        SharedObjectsStorage().storeDelivered(object);
        doProcessObject(object);
        return;
    }
    case RelaydTopic::Sync:
    case RelaydTopic::Presence:
    case RelaydTopic::Ack:
    case RelaydTopic::Other:
        qDebug().noquote() << "Ignored a message on" << logLineText(message.topic());
        return;
    }
}

void RelaydMsgWorker::doProcessCommand(const RelaydCommand &command)
{
    qWarning().noquote() << m_clientName << "has no handler for" << command;
}

void RelaydMsgWorker::doProcessObject(RelaydObject object)
{
    unprocessedObject(object);
}

void RelaydMsgWorker::unprocessedObject(const RelaydObject &object)
{
    qDebug().noquote() << m_clientName << "leaves the object" << logLineText(object.name())
                       << "alone";
}

void RelaydMsgWorker::queueMessage(const RelaydMessage &message)
{
    // Out of the connection's traffic handling, so that a slow handler holds up
    // nothing but the next message.
    QMetaObject::invokeMethod(
            this, [this, message] { doProcessMessage(message); }, Qt::QueuedConnection);
}

} // namespace bus
