/*
 * Sends commands, publishes objects and reads single objects over one bus connection, and turns
 * the replies of broker and receivers into commandDelivered. A load subscribes to the object's
 * topic and then publishes a marker to this client's own sync topic; handleMessage gathers what
 * arrives until the marker comes back. A delivered copy is tracked by message id until the broker
 * acknowledges it and, if confirmation was asked, by uid until its receiver confirms. There is one
 * m_load, so a load must end before the next begins.
 */
#include "relayd/relaydqueryhandler.h"

#include "relayd/relaydcommand.h"
#include "relayd/relaydmessage.h"
#include "relayd/relaydtopic.h"
#include "relayd/sharedobjectsstorage.h"

#include "qtkit/loggermanager.h"

#include <QDebug>
#include <QPair>
#include <QSet>
#include <QUuid>

namespace bus {

RelaydQueryHandler::RelaydQueryHandler(const QString &clientName, QObject *parent)
    : RelaydConnection(clientName, QStringLiteral("query"), parent)
{
    // The marker of load comes back through this subscription; without it a load would wait out
    // its time and end as Failed.
    follow(RelaydTopic::sync(clientId()));
}

bool RelaydQueryHandler::loadObject(const QString &name, RelaydObject &out)
{
    return load(name, out) == LoadStatus::Found;
}

RelaydQueryHandler::LoadStatus RelaydQueryHandler::load(const QString &name, RelaydObject &out,
                                                        int waitMs)
{
    // A name with a wildcard or a slash would subscribe to topics other than the one object's.
    if (!RelaydTopic::isValidName(name)) {
        qWarning().noquote() << "Not an object name:" << name;
        return LoadStatus::Failed;
    }
    if (!isOpen())
        return LoadStatus::Failed;
    m_load = Load();
    m_load.topic = RelaydTopic::object(name);
    // A fresh marker for each load, so that a late one from a load that timed out cannot end this
    // one early.
    m_load.marker = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // If the subscription fails, no marker is sent and the wait is skipped, so the load fails at
    // once.
    const bool asked = subscribe(m_load.topic)
                       && publishPayload(RelaydTopic::sync(clientId()), m_load.marker, false);
    const bool answered = asked && waitFor([this] { return m_load.markerSeen; }, waitMs);
    unsubscribe(m_load.topic);
    // The result is taken out before the reset, and the reset comes before every return below: an
    // empty topic is what makes handleMessage ignore object messages that still arrive.
    const Load done = m_load;
    m_load = Load();
    if (!answered) {
        qWarning().noquote() << logName() << "got no answer from the bus while loading" << name;
        return LoadStatus::Failed;
    }
    if (!done.found)
        return LoadStatus::Absent;
    qDebug() << "Loaded" << done.object;
    // out is written here only, so Absent and Failed leave the caller's object as it was.
    out = done.object;
    return LoadStatus::Found;
}

bool RelaydQueryHandler::publish(const RelaydObject &object)
{
    if (!RelaydTopic::isValidName(object.name())) {
        qWarning().noquote() << "Not an object name:" << object.name();
        return false;
    }
    if (LoggerManager::isDebugEnabled())
        qDebug() << "Publishing" << object;
    return publishPayload(RelaydTopic::object(object.name()), object.toJson(),
                          object.isStored() || object.isPermanent());
}

bool RelaydQueryHandler::sendCommand(const RelaydCommand &command)
{
    if (!RelaydTopic::isValidName(command.receiver())) {
        qWarning() << "Not a receiver:" << command;
        return false;
    }
    if (LoggerManager::isDebugEnabled())
        qDebug() << "Sending" << command;
    // Expected before it leaves: the answer may be back before publishPayload returns.
    if (command.needAnswer())
        SharedObjectsStorage().expectAnswer(command.uid());
    if (publishPayload(RelaydTopic::command(command.receiver()), command.toJson(), false))
        return true;
    // No answer can come to a command that did not leave, so the expectation set above is taken
    // back.
    if (command.needAnswer())
        SharedObjectsStorage().takeCmd(command.uid());
    return false;
}

bool RelaydQueryHandler::deliverCommand(const RelaydCommand &command, quint64 copy,
                                        bool askConfirmation)
{
    // The client's own name is checked too, because it becomes a level of the confirmation topic.
    if (!RelaydTopic::isValidName(command.receiver()) || !RelaydTopic::isValidName(clientName())) {
        qWarning() << "Not a receiver or a sender:" << command;
        return false;
    }
    RelaydCommand sent = command;
    sent.setNeedAck(askConfirmation);
    // Subscribed before the command goes: the broker takes both in order, so the
    // receiver's confirmation cannot come before the subscription.
    if (askConfirmation)
        follow(RelaydTopic::ack(clientName(), sent.receiver()));
    if (LoggerManager::isDebugEnabled())
        qDebug() << "Delivering" << sent;
    int messageId = 0;
    if (!publishPayload(RelaydTopic::command(sent.receiver()), sent.toJson(), false, &messageId))
        return false;
    m_unacknowledged.insert(messageId, {sent.uid(), copy});
    // Keyed by uid, so a later copy of the same command takes the place of an earlier one: if
    // copies 1 and 2 both asked, the confirmation is reported under copy 2.
    if (askConfirmation)
        m_unconfirmed.insert(sent.uid(), {sent.receiver(), copy});
    return true;
}

void RelaydQueryHandler::brokerAcknowledged(int messageId, RelaydDelivery delivery)
{
    // An id that deliverCommand did not enter, such as that of a published object, is not found
    // and is passed over.
    const auto found = m_unacknowledged.find(messageId);
    if (found == m_unacknowledged.end())
        return;
    const Copy sent = found.value();
    // Removed before the signal, so a slot that sends again at once meets an up-to-date table. The
    // entry in m_unconfirmed stays, whatever the broker said.
    m_unacknowledged.erase(found);
    Q_EMIT commandDelivered(sent.uid, sent.copy, delivery);
}

void RelaydQueryHandler::disconnected()
{
    // The tables are copied and cleared before the first signal: a slot may deliver again, which
    // must neither change a hash being walked nor have its new entry wiped.
    const QHash<int, Copy> unacknowledged = m_unacknowledged;
    const QHash<QString, Awaited> unconfirmed = m_unconfirmed;
    m_unacknowledged.clear();
    m_unconfirmed.clear();
    // A copy can stand in both tables. Copy 3 that is unacknowledged and unconfirmed is reported
    // by the first loop and skipped by the second; had the broker acknowledged it, only the second
    // would report it.
    QSet<QPair<QString, quint64>> told;
    for (const Copy &sent : unacknowledged) {
        told.insert({sent.uid, sent.copy});
        Q_EMIT commandDelivered(sent.uid, sent.copy, RelaydDelivery::NotDelivered);
    }
    for (auto it = unconfirmed.cbegin(); it != unconfirmed.cend(); ++it) {
        if (!told.contains({it.key(), it->copy}))
            Q_EMIT commandDelivered(it.key(), it->copy, RelaydDelivery::NotDelivered);
    }
}

void RelaydQueryHandler::handleMessage(const RelaydMessage &message)
{
    QString name;
    if (RelaydTopic::kindOf(message.topic(), &name) == RelaydTopic::Ack) {
        // Only the receiver a command went to may say it has done it.
        const QString uid = QString::fromUtf8(message.payload());
        const auto awaited = m_unconfirmed.find(uid);
        if (awaited == m_unconfirmed.end()
            || name != clientName() + QLatin1Char('/') + awaited->receiver)
            return;
        // Read before erase, which makes the iterator invalid. With the entry gone, a repeated
        // confirmation of the same uid is ignored.
        const quint64 copy = awaited->copy;
        m_unconfirmed.erase(awaited);
        Q_EMIT commandDelivered(uid, copy, RelaydDelivery::Confirmed);
        return;
    }
    if (m_load.topic.isEmpty())
        return;
    if (message.topic() == m_load.topic) {
        // An empty payload means the object was removed from the bus, so it cancels a copy seen
        // earlier in this load.
        if (message.payload().isEmpty()) {
            m_load.found = false;
            return;
        }
        // readObject stands first so that it runs even when a copy was found already; the other
        // way round, a newer copy would be skipped. A payload that cannot be read leaves found as
        // it was.
        m_load.found = message.readObject(m_load.object) || m_load.found;
    } else if (message.topic() == RelaydTopic::sync(clientId())
               && message.payload() == m_load.marker) {
        m_load.markerSeen = true;
    }
}

} // namespace bus
