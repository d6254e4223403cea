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
    explicit HostLink(QObject *parent = nullptr);

    // The device the client talks through from now on; a frame begun on the previous
    // device is forgotten. The caller owns the device.
    void setDevice(QIODevice *device);

    // Sends the client's tasks that finished since the last call.
    void announceFinished();

signals:
    // The client queued a task for the task worker.
    void taskQueued();

public slots:
    void readAvailable();

private:
    void send(const FrFrame &frame);

    QPointer<QIODevice> m_device;
    FrFrameDecoder m_decoder;
    FrClientSession m_session;
};

} // namespace core
