#pragma once

#include "relayd/relaydcontroller.h"
#include "relayd/relayddelivery.h"

namespace frprint {
class TextPrinterDocument;
}

// The service on the bus, under the fiscal core's name: owns the message and query
// workers, each in a thread of its own, and joins them to the rest of the service.
// Answers travel message worker, controller, query worker, all queued.
class KovarBusController : public bus::RelaydController
{
    Q_OBJECT
public:
    // How long the shared storage keeps an answer that nobody takes.
    static constexpr int ANSWER_LIFETIME_MS = 300000;

    explicit KovarBusController(QObject *parent = nullptr);

Q_SIGNALS:
    void settingsReady();
    void settingsLoaded();
    void checkPrinterSettings();
    void cashiersChanged();
    void print(const frprint::TextPrinterDocument &doc);
    void printReceipt(const frprint::TextPrinterDocument &doc, const QString &receiptId,
                      quint64 copy, bool askConfirmation);
    void receiptDelivered(const QString &receiptId, quint64 copy, bus::RelaydDelivery delivery);
    void testPrinter();

protected:
    bool doStart() override;
    void connectMsgWorker(bus::RelaydMsgWorker *worker) override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;
};
