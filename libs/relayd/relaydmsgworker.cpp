/*
 * Runs the receiving side of a client. doStart sets up the connection and opens it; each message
 * it emits is posted to the worker's event loop and sorted by topic in doProcessMessage. Answers
 * and objects go to the shared storage, commands to doProcessCommand. m_taken remembers uids so
 * that repeats are recognised, and for a command awaiting confirmation the handler has to finish
 * with commandDone or commandFailed, which settles what happens to the next copy.
 */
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
    // A second start keeps the connection that is already there.
    if (m_reciever)
        return true;
    // The followed objects are read here, so a later setFollowedObjects counts only from the next
    // start.
    m_reciever = new RelaydMessageReciever(m_clientName, m_options.testFlag(ProcessCommands),
                                           m_followedObjects, this);
    connect(m_reciever, &RelaydMessageReciever::messageArrived, this,
            &RelaydMsgWorker::queueMessage);
    connect(m_reciever, &RelaydMessageReciever::clientArrived, this,
            &RelaydMsgWorker::clientArrived);
    connect(m_reciever, &RelaydMessageReciever::presenceChanged, this,
            &RelaydMsgWorker::presenceChanged);
    // The options are applied before open, because the presence and the session have to be settled
    // by the time the client connects.
    if (m_options.testFlag(PersistentSession))
        m_reciever->setPersistentSession();
    if (m_options.testFlag(ConfirmsCommands))
        m_reciever->confirmCommands();
    m_reciever->open();
    return true;
}

bool RelaydMsgWorker::doStop()
{
    // The QPointer becomes null with the deletion, so a later doStart builds a new connection, and
    // a command finished after the stop skips its confirmation. Messages already queued belong to
    // the worker, not to the connection, and are not withdrawn here.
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
            // store tells whether a call waits for this answer. Answers bypass m_taken and the
            // command handler.
            const bool expected = SharedObjectsStorage().store(command);
            if (LoggerManager::isDebugEnabled())
                qDebug() << (expected ? "Answer" : "Dropped an answer no call waits for:")
                         << command;
            return;
        }
        // Without confirmation a uid counts as taken at first sight, so a second copy is dropped
        // even when the first one failed.
        if (!awaitsConfirmation(command)) {
            if (!m_taken.isNew(command.uid())) {
                qDebug() << "Dropped a command taken before:" << command;
                return;
            }
        } else {
            // Say "u1" arrives: it is New and goes to the handler. A copy during the work is
            // InHand and dropped; one after commandDone is Done and only confirmed. After
            // commandFailed the next copy is handed over again.
            switch (m_taken.take(command.uid())) {
            case TakenCommands::Seen::New:
                break;
            case TakenCommands::Seen::InHand:
                qDebug() << "Dropped a copy of a command in hand:" << command;
                return;
            case TakenCommands::Seen::Done:
                // The sender sends it again because no confirmation reached it.
                qDebug() << "Confirmed again a command done before:" << command;
                if (m_reciever)
                    m_reciever->confirm(command);
                return;
            }
        }
        if (LoggerManager::isDebugEnabled())
            qDebug() << "Command" << command;
        doProcessCommand(command);
        return;
    }
    case RelaydTopic::Object: {
        // An empty payload means removal, so it must be caught before readObject, which would
        // report it as malformed. doProcessObject is not told.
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
        // Stored before the handler runs, so that the handler already finds the object in the
        // storage.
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

// The fallback for names no override takes. Reporting the failure releases the uid of a command
// that awaits confirmation, so that a later copy is not dropped as in hand.
void RelaydMsgWorker::doProcessCommand(const RelaydCommand &command)
{
    qWarning().noquote() << m_clientName << "has no handler for" << command;
    commandFailed(command);
}

void RelaydMsgWorker::doProcessObject(RelaydObject object)
{
    unprocessedObject(object);
}

void RelaydMsgWorker::commandDone(const RelaydCommand &command)
{
    // Handlers may report any command; one that needs no confirmation passes without effect.
    if (!awaitsConfirmation(command))
        return;
    m_taken.done(command.uid());
    // Lost with a connection that breaks: the sender then sends the command again, and
    // this copy is confirmed at once.
    if (m_reciever)
        m_reciever->confirm(command);
}

void RelaydMsgWorker::commandFailed(const RelaydCommand &command)
{
    if (awaitsConfirmation(command))
        m_taken.failed(command.uid());
}

// Both sides have to want it: a command with needAck that reaches a worker without
// ConfirmsCommands is treated like an ordinary one.
bool RelaydMsgWorker::awaitsConfirmation(const RelaydCommand &command) const
{
    return command.needAck() && m_options.testFlag(ConfirmsCommands);
}

void RelaydMsgWorker::unprocessedObject(const RelaydObject &object)
{
    qDebug().noquote() << m_clientName << "leaves the object" << logLineText(object.name())
                       << "alone";
}

// The lambda holds its own copy of the message, since the reference need not outlive the signal.
// With the worker as context, calls still queued are discarded when it is destroyed.
void RelaydMsgWorker::queueMessage(const RelaydMessage &message)
{
    // Out of the connection's traffic handling, so that a slow handler holds up
    // nothing but the next message.
    QMetaObject::invokeMethod(
            this, [this, message] { doProcessMessage(message); }, Qt::QueuedConnection);
}

} // namespace bus
