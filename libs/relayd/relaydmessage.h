#pragma once

#include <QByteArray>
#include <QString>

namespace bus {

class RelaydCommand;
class RelaydObject;

// One message as it came off the bus, before it is read as a command or an object.
class RelaydMessage
{
public:
    RelaydMessage() = default;
    RelaydMessage(const QString &topic, const QByteArray &payload, bool retained)
        : m_topic(topic)
        , m_payload(payload)
        , m_retained(retained)
    { }

    QString topic() const { return m_topic; }
    QByteArray payload() const { return m_payload; }
    // The bus kept it and handed it over on subscription.
    bool isRetained() const { return m_retained; }

    // Read the payload; a malformed one is logged, without its content, and gives false.
    bool readCommand(RelaydCommand &out) const;
    // The object must carry the name its topic gives.
    bool readObject(RelaydObject &out) const;

private:
    void reportMalformed(const QString &reason) const;

    QString m_topic;
    QByteArray m_payload;
    bool m_retained = false;
};

} // namespace bus
