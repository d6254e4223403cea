#pragma once

#include "relayd/relaydcontroller.h"
#include "support/receiptfolder.h"

#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "slipprint/txtprintererror.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class PrintServiceMsgWorker;

namespace bus {
class RelaydQueryWorker;
}

// The print service on the bus, under its own bus name, for tests and for running the
// whole road on one machine. It answers the printer check "testCmd" with the printer
// state it publishes as the printer-error object, and writes every document it gets
// with "print" into the receipt folder as text a person can read, one file each
// (receipt-0001.txt, ...; see ReceiptFolder), written whole or not at all. A document
// whose sender asks for it is confirmed once its file is written; one that could not be
// written is not, and is printed when it comes again. While its
// settings object names the receipt-image printer kind (by its model or, when kovar gives
// none, by that printer's port "png"), it also draws each receipt as a
// picture of the same number (receipt-0001.png) and announces the picture's path on the
// local socket the configurator's last receipt page listens on.
//
//     PrintServiceStub printService(folder);
//     printService.start();
//     QTRY_VERIFY(printService.isOpen());
class PrintServiceStub : public bus::RelaydController
{
    Q_OBJECT
public:
    static const QString RECEIPT_FILE_SERVER;

    explicit PrintServiceStub(const QString &receiptFolder, QObject *parent = nullptr);
    ~PrintServiceStub() override;

    // Both bus connections are up, so that nothing sent to the print service is lost.
    bool isOpen() const;

    frprint::TxtPrinterError printerError() const { return m_printerError; }
    // Published at once as the printer-error object and answered to every "testCmd".
    void setPrinterError(const frprint::TxtPrinterError &error);

    QList<frprint::TextPrinterDocument> documents() const { return m_documents; }
    QStringList receiptFiles() const { return m_files; }
    QStringList receiptImages() const { return m_images; }
    // The printer the stand-in has before a settings object names one: the image printer
    // when true (as the road has it, in step with kovar's default devices table).
    void setImagePrinterFirst(bool image) { m_imagePrinterFirst = image; }
    // Tests name a socket of their own in the account's runtime folder; RECEIPT_FILE_SERVER
    // by default.
    void setReceiptFileServer(const QString &name) { m_receiptFileServer = name; }
    int printerChecks() const { return m_printerChecks; }
    int printTests() const { return m_printTests; }

Q_SIGNALS:
    void documentPrinted(const QString &file);
    void imageDrawn(const QString &file);
    void settingsChanged();

protected:
    bool doStart() override;
    void connectMsgWorker(bus::RelaydMsgWorker *worker) override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;

Q_SIGNALS:
    // For the message worker: the print command is done, or failed.
    void commandDone(const bus::RelaydCommand &command);
    void commandFailed(const bus::RelaydCommand &command);

private:
    void print(const bus::RelaydCommand &command);
    bool drawsImages() const;
    void drawImage(const frprint::TextPrinterDocument &document);
    void takeSettings(const QVariantMap &map);
    void publishPrinterError();

    ReceiptFolder m_folder;
    frprint::PrintServiceSettings m_settings;
    bool m_settingsReceived = false;
    bool m_imagePrinterFirst = false;
    QString m_receiptFileServer;
    frprint::TxtPrinterError m_printerError;
    QList<frprint::TextPrinterDocument> m_documents;
    QStringList m_files;
    QStringList m_images;
    int m_printerChecks = 0;
    int m_printTests = 0;
    QPointer<PrintServiceMsgWorker> m_msgWorker;
    QPointer<bus::RelaydQueryWorker> m_queryWorker;
};
