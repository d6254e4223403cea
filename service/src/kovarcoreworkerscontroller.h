#pragma once

#include "qtkit/abstractworkercontroller.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydobject.h"
#include "slipprint/textprinterdocument.h"

class ReceiptCourier;
class TelvoServerExecutor;

// What runs once the bus settings are there: the client of the remote fiscal server, in
// the main thread, and three workers in threads of their own: the task worker, which
// executes the register's commands, and the protocol core's TCP and serial host workers,
// which carry the frames. Its signals relay the task worker's and the server client's
// wishes towards the bus controller.
class KovarCoreWorkersController : public qtkit::AbstractWorkerController
{
    Q_OBJECT
public:
    explicit KovarCoreWorkersController(QObject *parent = nullptr);

    // Carries the server client's receipts; it is to hear what the bus makes of them.
    ReceiptCourier *receiptCourier() const;

Q_SIGNALS:
    void checkPrinterSettings();
    void cashiersChanged();
    void sendDoc(const frprint::TextPrinterDocument &doc);
    // A registered check's receipt, to be reported on through receiptDelivered.
    void printReceipt(const frprint::TextPrinterDocument &doc, const QString &receiptId,
                      quint64 copy, bool askConfirmation);
    void sendBusCommand(const bus::RelaydCommand &command);
    void testPrinter();
    void publisObject(const bus::RelaydObject &obj);

protected:
    bool doStart() override;
    // The register's links first, then the task worker (its last check is on disk when
    // it returns), then the server client: nothing new leaves once the links are down.
    void doKillThreads() override;

private:
    TelvoServerExecutor *m_serverExecutor;
};
