#pragma once

#include "qtkit/abstractworker.h"
#include "srvapi/checkspool.h"
#include "taxpapers/basecheck.h"
#include "vorncore/frcmdbuffer.h"
#include "vornframe/frcmd.h"
#include "zunderclient/cashier.h"

class QTimer;
class VornPrinterProxy;
class VornRelaydProxy;

namespace bus {
class RelaydCommand;
class RelaydObject;
} // namespace bus
namespace core {
class FrTask;
}
namespace frprint {
class TextPrinterDocument;
}

// The task worker: takes the protocol tasks from the command buffer in the order they
// came, runs each as the emulated register (mode changes itself, everything else through
// the executor of the current mode) and hands the result back to the buffer, whose host
// workers answer the client. It runs in a thread of its own; what the executors send to
// the bus leaves through its signals.
//
// A host worker that queues a task wakes it at once (taskQueued); its poll timer, at the
// intervals of KovarTimings, is what finds a task whose word got lost.
class FSClientWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    FSClientWorker();
    ~FSClientWorker() override;

    bool doStart() override;
    bool doStop() override;

public Q_SLOTS:
    // A host worker has queued a task: it runs now rather than at the next poll.
    void taskQueued();

Q_SIGNALS:
    void taskProcessed(quint8 taskId);
    // The print service's settings are to be brought in line with the device tables.
    void checkPrinterSettings();
    // The password table has changed: the cashiers are to be published again.
    void cashiersChanged();
    void sendDoc(const frprint::TextPrinterDocument &doc);
    void sendCommand(const bus::RelaydCommand &command);
    void testPrinter();
    void publisObject(const bus::RelaydObject &obj);
    // A closed check, already kept on disk as the entry says.
    void registreCheck(const fiscal::PBaseCheck &check, const CheckSpool::Entry &entry);

private Q_SLOTS:
    void execCmd();

private:
    void execute(core::FrTask &task);
    core::FrCmd::Result exitMode();
    core::FrCmd::Result enterMode(const core::FrCmd &cmd);
    // After the programming mode the tables may have changed what the bus side shows.
    void programmingModeLeft();

    core::FrCmdBuffer m_buffer;
    QTimer *m_timer = nullptr;
    // The cashier whose password entered a mode last; it outlives the mode.
    core::Cashier m_cashier;
    VornPrinterProxy *m_printerProxy = nullptr;
    VornRelaydProxy *m_relaydProxy = nullptr;
};
