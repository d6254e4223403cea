#pragma once

#include "relayd/relaydconnection.h"

namespace bus {

class RelaydMessage;

// The message worker's connection: it takes the commands addressed to the client
// (when asked to) and the objects the client follows, and hands each on as it came.
class RelaydMessageReciever : public RelaydConnection
{
    Q_OBJECT
public:
    RelaydMessageReciever(const QString &clientName, bool takeCommands,
                          const QStringList &followedObjects, QObject *parent = nullptr);

signals:
    // Emitted inside the connection's traffic handling; receivers queue their work.
    void messageArrived(const bus::RelaydMessage &message);

protected:
    void handleMessage(const RelaydMessage &message) override;
};

} // namespace bus
