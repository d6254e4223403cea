/*
 * Decodes a payload into a command or an object, and logs the topic, size and reason when it
 * cannot be used.
 */
#include "relayd/relaydmessage.h"

#include "relayd/loglinetext.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydobject.h"
#include "relayd/relaydtopic.h"

#include <QDebug>

namespace bus {

bool RelaydMessage::readCommand(RelaydCommand &out) const
{
    QString error;
    if (RelaydCommand::fromJson(m_payload, out, &error))
        return true;
    reportMalformed(error);
    return false;
}

bool RelaydMessage::readObject(RelaydObject &out) const
{
    RelaydObject object;
    QString error;
    if (!RelaydObject::fromJson(m_payload, object, &error)) {
        reportMalformed(error);
        return false;
    }
    // A payload naming "a" that came on the topic of "b" is refused, since the worker stores
    // objects by the name they carry. Because out is assigned only after this check, a refused
    // message leaves it untouched.
    if (RelaydTopic::object(object.name()) != m_topic) {
        reportMalformed(QStringLiteral("it names another object"));
        return false;
    }
    out = object;
    return true;
}

void RelaydMessage::reportMalformed(const QString &reason) const
{
    // Never the payload itself: it may hold secrets.
    qWarning().noquote() << "Dropped a malformed message on" << logLineText(m_topic)
                         << QStringLiteral("(%1 bytes):").arg(m_payload.size()) << reason;
}

} // namespace bus
