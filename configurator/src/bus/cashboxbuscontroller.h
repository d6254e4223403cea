#pragma once

#include "relayd/relaydcontroller.h"

namespace core {
class ZunderExternalApi;
}

// The configurator on the message bus, under its own name: owns the message and query
// workers, each in a thread of its own, and makes the fiscal-core API objects of the
// pages, whose traffic it routes through the query worker.
class CashboxBusController : public bus::RelaydController
{
    Q_OBJECT
public:
    // How long the shared storage keeps an answer that nobody takes.
    static constexpr int ANSWER_LIFETIME_MS = 300000;

    explicit CashboxBusController(QObject *parent = nullptr);

    // A new fiscal-core API object owned by parent (the calling page), wired to this
    // controller; the page makes its synchronous calls on it.
    core::ZunderExternalApi *createZunderApi(QObject *parent);

Q_SIGNALS:
    void settingsReady();
    void settingsLoaded();
    void objectLoaded(const bus::RelaydObject &obj);

protected:
    bool doStart() override;
    void connectMsgWorker(bus::RelaydMsgWorker *worker) override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;
};
