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
    // A bus that takes the connection but answers a load late is given longer, up to this.
    static constexpr int SLOW_BUS_WAIT_MS = 32000;

    KovarBusQueryWorker();

Q_SIGNALS:
    void settingsReady();
    void settingsLoaded();
    // What became of the copy of a receipt that printReceipt was given under this id and
    // copy number (bus::RelaydQueryHandler::commandDelivered).
    void receiptDelivered(const QString &receiptId, quint64 copy, bus::RelaydDelivery delivery);

public Q_SLOTS:
    bool doStart() override;
    bool doStop() override;
    void downloadSettings();
    void checkPrinterSettings();
    void cashiersChanged();
    void print(const frprint::TextPrinterDocument &doc);
    // One copy of a registered check's receipt, sent as a command with the receipt's id as
    // its uid, asking the print service to confirm it when askConfirmation. Reported
    // through receiptDelivered.
    void printReceipt(const frprint::TextPrinterDocument &doc, const QString &receiptId,
                      quint64 copy, bool askConfirmation);
    void testPrinter();

private:
    // Loads the shared objects, publishes the cashiers and emits both signals.
    void loadSharedObjects();
    // The bus is not reachable: the load is tried again once it is.
    void waitForBus();
    // The bus is there but did not answer in time: the load is tried again, with a
    // longer wait.
    void waitLonger();
    void pollBus();
    // Loads name from the bus into the storage when the bus holds it.
    bus::RelaydQueryHandler::LoadStatus fetch(const QString &name);
    bool openHandler();
    static bus::RelaydCommand printServiceCommand(const QString &name, const QVariantMap &params);

    QTimer *m_busPoll = nullptr;
    QElapsedTimer m_lastWaitReport;
    int m_loadWaitMs = bus::RelaydQueryHandler::LoadWaitMs;
    bool m_toldSlow = false;
};
