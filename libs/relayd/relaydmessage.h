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
    RelaydMessage(const QString &topic, const QByteArray &payload, bool retained,
                  qint64 expirySeconds = -1)
        : m_topic(topic)
        , m_payload(payload)
        , m_retained(retained)
        , m_expirySeconds(expirySeconds)
    { }

    QString topic() const { return m_topic; }
    QByteArray payload() const { return m_payload; }
    // The bus kept it and handed it over on subscription.
    bool isRetained() const { return m_retained; }
    // In how many seconds the broker drops it (its expiry interval, as it came); -1 for never.
    qint64 expirySeconds() const { return m_expirySeconds; }

    // Read the payload; a malformed one is logged, without its content, and gives false.
    bool readCommand(RelaydCommand &out) const;
    // The object must carry the name its topic gives.
    bool readObject(RelaydObject &out) const;

private:
    void reportMalformed(const QString &reason) const;

    QString m_topic;
    QByteArray m_payload;
    bool m_retained = false;
    qint64 m_expirySeconds = -1;
};

} // namespace bus
