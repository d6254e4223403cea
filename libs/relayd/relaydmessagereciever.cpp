#include "relayd/relaydmessagereciever.h"

#include "relayd/relaydmessage.h"
#include "relayd/relaydtopic.h"

#include <QDebug>

namespace bus {

RelaydMessageReciever::RelaydMessageReciever(const QString &clientName, bool takeCommands,
                                             const QStringList &followedObjects, QObject *parent)
    : RelaydConnection(clientName, QStringLiteral("msg"), parent)
{
    if (takeCommands) {
        if (RelaydTopic::isValidName(clientName))
            follow(RelaydTopic::command(clientName));
        else
            qWarning().noquote() << "No commands can reach the bus name" << clientName;
    }
    for (const QString &name : followedObjects) {
        if (RelaydTopic::isValidName(name))
            follow(RelaydTopic::object(name));
        else
            qWarning().noquote() << "The object name" << name << "cannot be followed";
    }
}

void RelaydMessageReciever::handleMessage(const RelaydMessage &message)
{
    emit messageArrived(message);
}

} // namespace bus
