/*
 * Plays the print service by writing documents to files instead of paper. doStart() creates two
 * workers: the message worker brings in documents, settings and checks, and the query worker sends
 * commands out. print() writes the text receipt, confirms or fails the command, and then draws a
 * picture if the printer in force is an image printer. The connections to the workers are queued,
 * so the lists, counters and settings here change in this object's thread.
 */
#include "support/printservicestub.h"

#include "support/busworkersopen.h"
#include "support/printservicemsgworker.h"
#include "support/receiptannouncement.h"
#include "support/receiptimage.h"
#include "support/receipttext.h"

#include "relayd/relaydqueryworker.h"
#include "slipprint/printerinfo.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>

namespace {

// How long answers nobody takes stay in the shared storage.
constexpr int AnswerLifetimeMs = 300000;

} // namespace

const QString PrintServiceStub::RECEIPT_FILE_SERVER = QStringLiteral("receiptFile");

PrintServiceStub::PrintServiceStub(const QString &receiptFolder, QObject *parent)
    : bus::RelaydController(AnswerLifetimeMs, frprint::PrintServiceSettings::SERVICE_BUSNAME,
                            parent)
    , m_folder(receiptFolder)
    , m_receiptFileServer(RECEIPT_FILE_SERVER)
{ }

PrintServiceStub::~PrintServiceStub()
{
    stop();
}

bool PrintServiceStub::isOpen() const
{
    return busWorkersOpen(m_queryWorker, m_msgWorker);
}

void PrintServiceStub::setPrinterError(const frprint::TxtPrinterError &error)
{
    // Kept here as well, so that a worker created by a later doStart() begins with the same state.
    m_printerError = error;
    if (m_msgWorker) {
        // The worker runs in its own thread, so the call is queued there instead of touching its
        // map from this one.
        QMetaObject::invokeMethod(m_msgWorker, "setPrinterError", Qt::QueuedConnection,
                                  Q_ARG(QVariantMap, error.toMap()));
    }
    publishPrinterError();
}

bool PrintServiceStub::doStart()
{
    m_queryWorker = new bus::RelaydQueryWorker(
            clientName(), {frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME});
    m_msgWorker = new PrintServiceMsgWorker(clientName());
    // A direct call is fine at this point, as the worker has not been handed to initWorkers() yet.
    m_msgWorker->setPrinterError(m_printerError.toMap());
    initWorkers(m_msgWorker, m_queryWorker);
    // Follows initWorkers(), because a state emitted before the workers are set up could reach
    // nobody.
    publishPrinterError();
    return true;
}

void PrintServiceStub::connectMsgWorker(bus::RelaydMsgWorker *worker)
{
    // A null worker or one of another type gives null here and is left unconnected.
    auto *printService = qobject_cast<PrintServiceMsgWorker *>(worker);
    if (!printService)
        return;
    connect(printService, &PrintServiceMsgWorker::sendCommand, this, &PrintServiceStub::sendCommand,
            Qt::QueuedConnection);
    connect(printService, &PrintServiceMsgWorker::documentReceived, this, &PrintServiceStub::print,
            Qt::QueuedConnection);
    // The way back: print() emits these results, and the worker that took the document confirms or
    // fails it on the bus.
    connect(this, &PrintServiceStub::commandDone, printService, &PrintServiceMsgWorker::commandDone,
            Qt::QueuedConnection);
    connect(this, &PrintServiceStub::commandFailed, printService,
            &PrintServiceMsgWorker::commandFailed, Qt::QueuedConnection);
    connect(printService, &PrintServiceMsgWorker::settingsReceived, this,
            &PrintServiceStub::takeSettings, Qt::QueuedConnection);
    // With this as the context object, the lambda runs in the controller's thread and the
    // connection ends with the controller.
    connect(
            printService, &PrintServiceMsgWorker::printTestReceived, this,
            [this] { ++m_printTests; }, Qt::QueuedConnection);
    connect(
            printService, &PrintServiceMsgWorker::printerChecked, this,
            [this] { ++m_printerChecks; }, Qt::QueuedConnection);
}

void PrintServiceStub::connectQueryWorker(bus::RelaydQueryWorker *worker)
{
    if (worker) {
        // The last leg of a check's answer: the message worker's sendCommand is passed on by the
        // signal of the same name here, and the query worker sends it.
        connect(this, &PrintServiceStub::sendCommand, worker, &bus::RelaydQueryWorker::sendCommand,
                Qt::QueuedConnection);
    }
}

void PrintServiceStub::print(const bus::RelaydCommand &command)
{
    frprint::TextPrinterDocument document;
    document.setMap(command.params());
    const QString file = m_folder.nextFile(QStringLiteral("txt"));
    QString error;
    // A receipt that cannot be written fails the command and leaves the lists and the number
    // untouched.
    if (!ReceiptFolder::write(file, receiptText(document).toUtf8(), &error)) {
        qWarning().noquote() << "Cannot write the receipt" << file << error;
        Q_EMIT commandFailed(command);
        return;
    }
    // Recorded before the signals, so a slot on documentPrinted finds the document and its file at
    // the same index of both lists.
    m_documents << document;
    m_files << file;
    // The text on disk decides the confirmation; a picture that fails later does not take it back.
    Q_EMIT commandDone(command);
    Q_EMIT documentPrinted(file);
    if (drawsImages())
        drawImage(document);
    // Comes after drawImage() has asked for its file name, and is reached even when the picture
    // failed.
    m_folder.takeNumber();
}

bool PrintServiceStub::drawsImages() const
{
    // Until the first settings arrive, m_imagePrinterFirst decides.
    if (!m_settingsReceived)
        return m_imagePrinterFirst;
    const frprint::Rs232PrinterSettings printer = m_settings.rs232Printer();
    // A valid model settles the matter by its kind, and the port's name is not looked at.
    if (printer.printerInfo().isValid())
        return printer.printerInfo().kind() == frprint::PrinterInfo::ImageKind;
    // kovar names no model (its devices table keeps none); its image printer has the port
    // "png".
    return printer.portSettings().portName().trimmed() == QLatin1String("png");
}

void PrintServiceStub::drawImage(const frprint::TextPrinterDocument &document)
{
    const QString file = m_folder.nextFile(QStringLiteral("png"));
    QByteArray png;
    QBuffer buffer(&png);
    QString error;
    // The picture is encoded in memory first, so a failed encoding creates no file. In that case
    // the error text in the warning stays empty.
    if (!buffer.open(QIODevice::WriteOnly) || !receiptImage(document).save(&buffer, "PNG")
        || !ReceiptFolder::write(file, png, &error)) {
        qWarning().noquote() << "Cannot write the receipt picture" << file << error;
        return;
    }
    m_images << file;
    Q_EMIT imageDrawn(file);
    // Announced last, when the file is complete and listed.
    announceReceiptFile(m_receiptFileServer, file);
}

void PrintServiceStub::takeSettings(const QVariantMap &map)
{
    // The map and the flag are set before the signal, so whoever reacts to settingsChanged sees
    // the new printer in drawsImages().
    m_settings.setMap(map);
    m_settingsReceived = true;
    Q_EMIT settingsChanged();
}

void PrintServiceStub::publishPrinterError()
{
    // Each call builds a new object with its own uid and time, carrying the whole error state and
    // not just what changed.
    bus::RelaydObject object;
    object.setName(frprint::TxtPrinterError::OBJECT_NAME);
    object.setContent(m_printerError.toMap());
    object.setPublisher(clientName());
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.genUid();
    Q_EMIT publish(object);
}
