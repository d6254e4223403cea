#pragma once

#include "relayd/relaydcontroller.h"

#include <QPointer>
#include <QStringList>

namespace bus {
class RelaydMsgWorker;
class RelaydQueryWorker;
} // namespace bus

namespace core {
class ZunderExternalApi;
}

// A configurator-like bus client: it follows the fiscal core's settings and tax map and
// makes fiscal-core API objects wired to itself the way the configurator wires them.
class ApiClientBus : public bus::RelaydController
{
    Q_OBJECT
public:
    explicit ApiClientBus(const QString &name);
    ~ApiClientBus() override;

    core::ZunderExternalApi *createZunderApi(QObject *parent);
    bool waitUntilOpen(int msecs = 10000) const;
    // Once the broker is gone: until the client has noticed.
    bool waitUntilClosed(int msecs = 10000) const;

Q_SIGNALS:
    void objectLoaded(const bus::RelaydObject &object);

protected:
    bool doStart() override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;

private:
    QPointer<bus::RelaydMsgWorker> m_msgWorker;
    QPointer<bus::RelaydQueryWorker> m_queryWorker;
};
