/*
 * Carries one queued request with its two ids, its bytes and three progress flags. It is a plain
 * value: the setters check nothing and do not touch each other's fields, so keeping the flags
 * consistent is up to the code that holds the queue.
 */
#pragma once

#include <QByteArray>

// One entry of the controller's send queue: the add request of a command and how far it
// has got.
class SendBufferCommand
{
public:
    SendBufferCommand() = default;
    // The flags are left at their defaults, so a new entry is unsent, not accepted and not resent.
    SendBufferCommand(quint8 frameId, quint8 tid, const QByteArray &data)
        : m_frameId(frameId)
        , m_tid(tid)
        , m_data(data)
    { }

    quint8 frameId() const { return m_frameId; }
    void setFrameId(quint8 frameId) { m_frameId = frameId; }
    quint8 tid() const { return m_tid; }
    void setTid(quint8 tid) { m_tid = tid; }
    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }
    bool sent() const { return m_sent; }
    void setSent(bool sent) { m_sent = sent; }
    bool accepted() const { return m_accepted; }
    void setAccepted(bool accepted) { m_accepted = accepted; }
    bool resent() const { return m_resent; }
    void setResent(bool resent) { m_resent = resent; }

private:
    quint8 m_frameId = 0;
    quint8 m_tid = 0;
    QByteArray m_data;
    bool m_sent = false;
    bool m_accepted = false;
    bool m_resent = false;
};
