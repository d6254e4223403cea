#include "relayd/relaydqueryhandler.h"

#include "relayd/relaydcommand.h"
#include "relayd/relaydmessage.h"
#include "relayd/relaydtopic.h"
#include "relayd/sharedobjectsstorage.h"

#include "qtkit/loggermanager.h"

#include <QDebug>
#include <QUuid>

namespace bus {

RelaydQueryHandler::RelaydQueryHandler(const QString &clientName, QObject *parent)
    : RelaydConnection(clientName, QStringLiteral("query"), parent)
{
    follow(RelaydTopic::sync(clientId()));
}

bool RelaydQueryHandler::loadObject(const QString &name, RelaydObject &out)
{
    return load(name, out) == LoadStatus::Found;
}

RelaydQueryHandler::LoadStatus RelaydQueryHandler::load(const QString &name, RelaydObject &out)
{
    if (!RelaydTopic::isValidName(name)) {
        qWarning().noquote() << "Not an object name:" << name;
        return LoadStatus::Failed;
    }
    if (!isOpen())
        return LoadStatus::Failed;
    m_load = Load();
    m_load.topic = RelaydTopic::object(name);
    m_load.marker = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const bool asked = subscribe(m_load.topic)
                       && publishPayload(RelaydTopic::sync(clientId()), m_load.marker, false);
    const bool answered = asked && waitFor([this] { return m_load.markerSeen; }, LoadWaitMs);
    unsubscribe(m_load.topic);
    const Load done = m_load;
    m_load = Load();
    if (!answered) {
        qWarning().noquote() << clientId() << "got no answer from the bus while loading" << name;
        return LoadStatus::Failed;
    }
    if (!done.found)
        return LoadStatus::Absent;
    qDebug() << "Loaded" << done.object;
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
    if (command.needAnswer())
        SharedObjectsStorage().takeCmd(command.uid());
    return false;
}

bool RelaydQueryHandler::deliverCommand(const RelaydCommand &command)
{
    if (!RelaydTopic::isValidName(command.receiver()) || !RelaydTopic::isValidName(clientName())) {
        qWarning() << "Not a receiver or a sender:" << command;
        return false;
    }
    // Subscribed before the command goes: the broker takes both in order, so the
    // receiver's confirmation cannot come before the subscription.
    follow(RelaydTopic::ack(clientName()));
    RelaydCommand asking = command;
    asking.setNeedAck(true);
    if (LoggerManager::isDebugEnabled())
        qDebug() << "Delivering" << asking;
    int messageId = 0;
    if (!publishPayload(RelaydTopic::command(asking.receiver()), asking.toJson(), false,
                        &messageId))
        return false;
    m_unconfirmed.insert(asking.uid());
    m_unacknowledged.insert(messageId, asking.uid());
    return true;
}

void RelaydQueryHandler::brokerAcknowledged(int messageId, RelaydDelivery delivery)
{
    const QString uid = m_unacknowledged.take(messageId);
    // Routed or kept: the receiver's confirmation tells the rest.
    if (uid.isEmpty() || delivery == RelaydDelivery::Delivered || !m_unconfirmed.remove(uid))
        return;
    Q_EMIT commandDelivered(uid, delivery);
}

void RelaydQueryHandler::disconnected()
{
    const QSet<QString> unconfirmed = m_unconfirmed;
    m_unconfirmed.clear();
    m_unacknowledged.clear();
    for (const QString &uid : unconfirmed)
        Q_EMIT commandDelivered(uid, RelaydDelivery::NotDelivered);
}

void RelaydQueryHandler::handleMessage(const RelaydMessage &message)
{
    QString name;
    if (RelaydTopic::kindOf(message.topic(), &name) == RelaydTopic::Ack) {
        const QString uid = QString::fromUtf8(message.payload());
        if (name == clientName() && m_unconfirmed.remove(uid))
            Q_EMIT commandDelivered(uid, RelaydDelivery::Delivered);
        return;
    }
    if (m_load.topic.isEmpty())
        return;
    if (message.topic() == m_load.topic) {
        if (message.payload().isEmpty()) {
            m_load.found = false;
            return;
        }
        m_load.found = message.readObject(m_load.object) || m_load.found;
    } else if (message.topic() == RelaydTopic::sync(clientId())
               && message.payload() == m_load.marker) {
        m_load.markerSeen = true;
    }
}

} // namespace bus
