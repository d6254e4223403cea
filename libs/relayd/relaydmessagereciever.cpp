/*
 * Subscribes to presences, the client's commands and the followed objects, and splits what
 * arrives: presences go into this connection's record in RelaydPresence, other messages leave
 * through messageArrived. Each connect starts a new round, which resets the record and sends a
 * numbered marker to the connection itself; the record is complete once that marker comes back. A
 * disconnect breaks the record off, and the destructor removes it.
 */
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
    , m_takesCommands(takeCommands && RelaydTopic::isValidName(clientName))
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
    // A session that ends takes no command from now on: what is sent meanwhile finds no
    // receiver, where it would otherwise be routed to a session about to go and be lost with
    // it.
    leave();
    RelaydPresence::removeRecord(m_presence);
}

// Without a valid name, or when no commands are taken, the constructor announced no presence, so
// there is none to change.
void RelaydMessageReciever::confirmCommands()
{
    if (m_takesCommands)
        announcePresence(true);
}

void RelaydMessageReciever::handleMessage(const RelaydMessage &message)
{
    QString name;
    switch (RelaydTopic::kindOf(message.topic(), &name)) {
    case RelaydTopic::Presence:
        recordPresence(message, name);
        return;
    case RelaydTopic::Sync:
        // The marker of connected(): every presence the broker held has come before it.
        if (name == clientId()) {
            // On the second connect m_round is 2, so a marker "1" left from the first is swallowed
            // here without completing the record.
            if (message.payload() == QByteArray::number(m_round)) {
                m_subscribed = true;
                RelaydPresence::complete(m_presence);
                Q_EMIT presenceChanged();
            }
            return;
        }
        // The marker of another client id is not handled here and goes on as an ordinary message.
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
    publishPayload(RelaydTopic::ack(command.sender(), clientName()), command.uid().toUtf8(), false);
}

void RelaydMessageReciever::connected()
{
    m_subscribed = false;
    RelaydPresence::restart(m_presence);
    ++m_round;
    const QString marker = RelaydTopic::sync(clientId());
    // The subscription has to come first, or the marker would not be delivered back to this
    // connection. If either step fails, no marker can return, so the record is broken off instead
    // of being left waiting.
    if (!subscribe(marker) || !publishPayload(marker, QByteArray::number(m_round), false))
        RelaydPresence::breakOff(m_presence);
}

void RelaydMessageReciever::disconnected()
{
    m_subscribed = false;
    RelaydPresence::breakOff(m_presence);
    Q_EMIT presenceChanged();
}

void RelaydMessageReciever::recordPresence(const RelaydMessage &message, const QString &who)
{
    // For "desk/k1" the bus name is "desk" and the key "k1". Without a slash the index is -1, and
    // both become the whole text.
    const int slash = who.indexOf(QLatin1Char('/'));
    const QString busName = who.left(slash);
    const QString key = who.mid(slash + 1);
    // An empty payload withdraws the presence, so it has no word or expiry to read.
    if (message.payload().isEmpty()) {
        RelaydPresence::left(m_presence, busName, key);
        Q_EMIT presenceChanged();
        return;
    }
    const RelaydPresence::Word word = RelaydPresence::wordOf(message.payload());
    // The expiry counts from now: 30 seconds gives a deadline 30000 ms ahead, while -1 gives one
    // that never passes.
    const QDeadlineTimer until = message.expirySeconds() < 0
                                         ? QDeadlineTimer(QDeadlineTimer::Forever)
                                         : QDeadlineTimer(message.expirySeconds() * 1000);
    RelaydPresence::arrived(m_presence, busName, key, word, until);
    if (word.online)
        Q_EMIT clientArrived(busName);
    Q_EMIT presenceChanged();
}

} // namespace bus
