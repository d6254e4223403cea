#pragma once

#include "vorncore/frclientsession.h"

#include "vornframe/frframedecoder.h"

#include <QObject>
#include <QPointer>

class QIODevice;

namespace core {

// One client's link on the register side: reads frames from the byte device as they
// come (never waiting for the rest of a frame, so that no client holds up another),
// answers them and sends the client's finished tasks on the asynchronous channel.
class HostLink : public QObject
{
    Q_OBJECT
public:
    // Answers the client has not taken yet, beyond what the system itself holds for it:
    // past this the client is one that sends and never reads, and is given up.
    static constexpr qint64 MaxUnsentBytes = 1024 * 1024;

    explicit HostLink(QObject *parent = nullptr);

    // The device the client talks through from now on; a frame begun on the previous
    // device is forgotten. The caller owns the device.
    void setDevice(QIODevice *device);

    // Sends the client's tasks that finished since the last call.
    void announceFinished();

Q_SIGNALS:
    // The client queued a task for the task worker.
    void taskQueued();
    // The client does not take its answers; its owner drops it.
    void overloaded();

public Q_SLOTS:
    void readAvailable();

private:
    void send(const FrFrame &frame);

    QPointer<QIODevice> m_device;
    FrFrameDecoder m_decoder;
    FrClientSession m_session;
};

} // namespace core
