#pragma once

#include "relayd/relayddelivery.h"
#include "relayd/relaydqueryhandler.h"
#include "relayd/relaydqueryworker.h"

#include <QElapsedTimer>

class QTimer;

namespace frprint {
class TextPrinterDocument;
}

// The service's active side on the bus. Once the bus is reachable it loads the shared
// objects the service works from, publishes the cashiers and announces the settings;
// afterwards it sends documents and printer tests to the print service, keeps the
// print service's printer in line with the device tables, republishes the cashiers
// and sends the message worker's answers.
class KovarBusQueryWorker : public bus::RelaydQueryWorker
{
    Q_OBJECT
public:
    // How often the worker looks whether an unreachable bus has come up, and how often
    // it says in the log that it still waits.
    static constexpr int BUS_POLL_MS = 250;
    static constexpr int BUS_WAIT_REPORT_MS = 60000;

    KovarBusQueryWorker();

Q_SIGNALS:
    void settingsReady();
    void settingsLoaded();
    // What became of the receipt that printReceipt was given under this id: Delivered
    // once the print service has confirmed it took it.
    void receiptDelivered(const QString &receiptId, bus::RelaydDelivery delivery);

public Q_SLOTS:
    bool doStart() override;
    bool doStop() override;
    void downloadSettings();
    void checkPrinterSettings();
    void cashiersChanged();
    void print(const frprint::TextPrinterDocument &doc);
    // A registered check's receipt, sent as a command with the receipt's id as its uid: it
    // counts as printed only once the print service has confirmed that it took it; the
    // broker's taking it, or keeping it for the print service's session, dies with the
    // broker. Reported through receiptDelivered.
    void printReceipt(const frprint::TextPrinterDocument &doc, const QString &receiptId);
    void testPrinter();

private:
    // Loads the shared objects, publishes the cashiers and emits both signals.
    void loadSharedObjects();
    void waitForBus();
    void pollBus();
    // Loads name from the bus into the storage when the bus holds it.
    bus::RelaydQueryHandler::LoadStatus fetch(const QString &name);
    bool openHandler();
    static bus::RelaydCommand printServiceCommand(const QString &name, const QVariantMap &params);

    QTimer *m_busPoll = nullptr;
    QElapsedTimer m_lastWaitReport;
};
