#include "relayd/relaydmessagereciever.h"

#include "relayd/relaydcommand.h"
#include "relayd/relaydmessage.h"
#include "relayd/relaydpresence.h"
#include "relayd/relaydtopic.h"

#include <QDebug>

namespace bus {

RelaydMessageReciever::RelaydMessageReciever(const QString &clientName, bool takeCommands,
                                             const QStringList &followedObjects, QObject *parent)
    : RelaydConnection(clientName, QStringLiteral("msg"), parent)
    , m_presence(RelaydPresence::addRecord())
{
    follow(RelaydTopic::allPresence());
    if (takeCommands) {
        if (RelaydTopic::isValidName(clientName)) {
            follow(RelaydTopic::command(clientName));
            announcePresence();
        } else
            qWarning().noquote() << "No commands can reach the bus name" << clientName;
    }
    for (const QString &name : followedObjects) {
        if (RelaydTopic::isValidName(name))
            follow(RelaydTopic::object(name));
        else
            qWarning().noquote() << "The object name" << name << "cannot be followed";
    }
}

RelaydMessageReciever::~RelaydMessageReciever()
{
    RelaydPresence::removeRecord(m_presence);
}

void RelaydMessageReciever::handleMessage(const RelaydMessage &message)
{
    QString name;
    switch (RelaydTopic::kindOf(message.topic(), &name)) {
    case RelaydTopic::Presence:
        recordPresence(name, message.payload());
        return;
    case RelaydTopic::Sync:
        // The marker of connected(): every presence the broker held has come before it.
        if (name == clientId()) {
            if (message.payload() == QByteArray::number(m_round)) {
                m_subscribed = true;
                RelaydPresence::complete(m_presence);
            }
            return;
        }
        break;
    default:
        break;
    }
    Q_EMIT messageArrived(message);
}

void RelaydMessageReciever::confirm(const RelaydCommand &command)
{
    if (!RelaydTopic::isValidName(command.sender())) {
        qWarning() << "No confirmation can reach the sender of" << command;
        return;
    }
    // Lost with a connection that breaks: the sender then sends the command again.
    publishPayload(RelaydTopic::ack(command.sender()), command.uid().toUtf8(), false);
}

void RelaydMessageReciever::connected()
{
    m_subscribed = false;
    RelaydPresence::restart(m_presence);
    ++m_round;
    const QString marker = RelaydTopic::sync(clientId());
    if (!subscribe(marker) || !publishPayload(marker, QByteArray::number(m_round), false))
        RelaydPresence::breakOff(m_presence);
}

void RelaydMessageReciever::disconnected()
{
    m_subscribed = false;
    RelaydPresence::breakOff(m_presence);
}

void RelaydMessageReciever::recordPresence(const QString &who, const QByteArray &payload)
{
    const int slash = who.indexOf(QLatin1Char('/'));
    const QString busName = who.left(slash);
    const QString key = who.mid(slash + 1);
    if (payload.isEmpty()) {
        RelaydPresence::left(m_presence, busName, key);
        return;
    }
    RelaydPresence::arrived(m_presence, busName, key);
    Q_EMIT clientArrived(busName);
}

} // namespace bus
