#pragma once

#include "vornframe/frframedecoder.h"

#include <QByteArray>
#include <QPointer>

#include <memory>

class QIODevice;

namespace core {
class FrClientSession;
}

// A client of the register's task buffer, as point-of-sale programs use it: each command
// is added as a task, its result taken from the asynchronous channel and acknowledged.
// It talks over a link (a TCP socket or a serial port), or without one straight to the
// task buffer of this process. Calls block the caller's thread but keep its events going.
class TaskBufferClient
{
public:
    struct Result
    {
        // A result or an error came for the task.
        bool received = false;
        bool error = false;
        QByteArray answer;

        // The result code of an answer that begins "U".
        int code() const;
    };

    explicit TaskBufferClient(QIODevice *link);
    TaskBufferClient();
    ~TaskBufferClient();

    Result call(quint8 code, const QByteArray &parameters = QByteArray(), int msecs = 10000);
    // The two halves of a call: queue the task, and wait for its result.
    quint8 add(quint8 code, const QByteArray &parameters = QByteArray());
    Result waitFor(quint8 taskId, int msecs = 10000);

    // The common calls, with the result code (-1 when nothing came).
    int enterMode(quint8 mode, quint32 password);
    int exitMode();
    // The device state record behind its marker.
    QByteArray state();

private:
    void send(const QByteArray &data);
    void receive();

    QPointer<QIODevice> m_link;
    std::unique_ptr<core::FrClientSession> m_session;
    FrFrameDecoder m_decoder;
    QList<FrFrameDecoder::Frame> m_asyncFrames;
    quint8 m_frameId = 0;
    quint8 m_taskId = 0;
};
