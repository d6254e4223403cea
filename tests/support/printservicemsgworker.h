#pragma once

#include "relayd/relaydmsgworker.h"

#include <QVariantMap>

// The print service's side of the bus: answers the printer check "testCmd" with the
// printer's state, takes documents ("print") and print tests ("test") and reports
// them to its controller, and hands on its settings object whenever it changes. Runs
// in the bus library's worker thread. It keeps a persistent session under a stable client
// id, so that what is sent to it while its connection is down (a hang, a crash, the
// broker's restart) still reaches it, and confirms a document that asks for it once its
// controller has printed it (commandDone), never before.
class PrintServiceMsgWorker : public bus::RelaydMsgWorker
{
    Q_OBJECT
public:
    explicit PrintServiceMsgWorker(const QString &clientName);

    static const QString CHECK_ANSWER_NAME;

public Q_SLOTS:
    void doProcessCommand(const bus::RelaydCommand &command) override;
    void doProcessObject(bus::RelaydObject object) override;
    // The map form of the frprint::TxtPrinterError that "testCmd" answers.
    void setPrinterError(const QVariantMap &error) { m_printerError = error; }

Q_SIGNALS:
    void sendCommand(const bus::RelaydCommand &command);
    // The command's parameters are the document.
    void documentReceived(const bus::RelaydCommand &command);
    void printTestReceived();
    void printerChecked();
    void settingsReceived(const QVariantMap &settings);

private:
    QVariantMap m_printerError;
};
