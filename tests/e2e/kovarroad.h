#pragma once

#include "support/fiscalserverstub.h"
#include "support/mosquittobroker.h"
#include "support/printservicestub.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class KovarProcess;

// The whole road of a check on this machine: a private broker, the print service and
// the remote fiscal server stand-ins in this process, and the real kovar as a child
// process with a profile folder of its own, serving the register on a free TCP port.
// Waits run the event loop, so the stand-ins keep serving kovar meanwhile.
class KovarRoad
{
public:
    KovarRoad();
    ~KovarRoad();

    QString errorString() const { return m_error; }

    // The broker and the print service, ready to take commands.
    bool startBus();
    // A new print service stand-in in place of the one there was, on the bus.
    bool startPrintService();
    // The remote fiscal server, on the port it had before or a free one.
    bool startServer();
    void stopServer();
    // "settings.zunder" with the stub as the local endpoint and, when given, the serial
    // line kovar serves the register on.
    bool publishSettings(const QString &hostRs = QString());

    // kovar's device tables, with the free port it is to serve the register on; kovar is
    // not started.
    bool prepareKovar();
    // Before kovar starts: the receipt-image printer in place of the catalogue's receipt
    // printer, so that the register asks the print service nothing before a sale.
    bool useImagePrinter();
    // Starts kovar and waits until it serves the register.
    bool startKovar(int msecs = 60000);
    // The whole road, with kovar as the register the configurator's port settings lead to
    // (its TCP port, the default cashier's password).
    bool startForVentrix();
    // Stops kovar as the service manager does (SIGTERM) and waits until it has ended.
    bool stopKovar(int msecs = 30000);
    // Ends kovar at once (SIGKILL), as a crash or a power cut would.
    bool killKovar(int msecs = 30000);
    // How kovar ended the last time it was stopped or killed.
    QProcess::ExitStatus lastExitStatus() const { return m_exitStatus; }
    int lastExitCode() const { return m_exitCode; }
    quint16 kovarPort() const { return m_kovarPort; }
    qint64 kovarPid() const;
    QString kovarLog() const { return m_log; }

    // Files of the closed checks kovar keeps until their receipts are delivered.
    QStringList pendingChecks() const;
    // Of those, the ones the server has registered.
    int registeredPendingChecks() const;
    // Whether kovar keeps that receipt as the last one it printed, to print it again.
    bool keepsAsLastReceipt(const frprint::TextPrinterDocument &receipt) const;
    // The files of the checks kovar has set aside because the server refused them.
    QStringList refusedCheckFiles() const;
    QString receiptFolder() const;
    // kovar's all-users profile folder, which its settings, tables and checks live in.
    QString profile() const;
    // What under the profile folder another account may read, write or enter, as
    // "<rights> <path>" lines; links are left out, their rights are not their own.
    QStringList openToOthers() const;

    MosquittoBroker broker;
    FiscalServerStub server;
    std::unique_ptr<PrintServiceStub> printService;

private:
    bool kovarListens() const;
    bool endKovar(int signalNumber, int msecs);

    QTemporaryDir m_dir;
    std::unique_ptr<KovarProcess> m_kovar;
    quint16 m_kovarPort = 0;
    quint16 m_serverPort = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    int m_exitCode = 0;
    QString m_log;
    QString m_error;
};
