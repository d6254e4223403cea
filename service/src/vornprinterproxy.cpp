/*
 * Turns print and printer-state requests into signals for the print service. A first print leaves
 * as a bare document, while a reprint and a state check leave as commands built by one shared
 * helper. Printing returns at once with no result. The state check blocks its thread until another
 * thread stores the answer under the command's uid, or the time limit passes.
 */
#include "vornprinterproxy.h"

#include "qtkit/softassert.h"
#include "relayd/relaydcommand.h"
#include "relayd/sharedobjectsstorage.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "slipprint/txtprintererror.h"
#include "vorncore/frdevicessettingstable.h"
#include "zunderclient/printerdevicetype.h"
#include "zunderclient/zunderbus.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Neither a printer check nor a receipt printed again says anything a log needs.
bus::RelaydCommand toPrintService(const QString &name)
{
    bus::RelaydCommand command;
    command.setDateTime(QDateTime::currentDateTime());
    command.setName(name);
    command.setIsLogged(false);
    command.setReciever(frprint::PrintServiceSettings::SERVICE_BUSNAME);
    command.setSender(QString::fromLatin1(core::zunderbus::BUS_NAME));
    command.genUid();
    return command;
}

} // namespace

VornPrinterProxy::VornPrinterProxy(QObject *parent)
    : QObject(parent)
{ }

void VornPrinterProxy::print(const frprint::TextPrinterDocument &doc)
{
    Q_EMIT sendDoc(doc);
}

void VornPrinterProxy::printAgain(const frprint::TextPrinterDocument &copy)
{
    bus::RelaydCommand command = toPrintService(QStringLiteral("print"));
    command.setParams(copy.toMap());
    Q_EMIT sendCommand(command);
}

frprint::TxtPrinterError VornPrinterProxy::check()
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return frprint::TxtPrinterError(NO_ANSWER));
    core::FrDevicesSettingsTable devices;
    devices.load();
    // An image printer gets a default-constructed error at once, and no command is sent.
    if (devices.printerType() == core::ImagePrinter)
        return frprint::TxtPrinterError();

    bus::RelaydCommand command = toPrintService(QStringLiteral("testCmd"));
    command.setNeedAnswer(true);
    // The uid is the only link between question and answer: the wait and both takeCmd calls look
    // it up.
    const QString uid = command.uid();
    qDebug() << "Asking the print service for the printer state:" << uid;
    // Delivery must not depend on this thread's event loop, which stands still until the wait
    // ends; a signal queued back to it would arrive only after the timeout.
    Q_EMIT sendCommand(command);

    // The answer is stored by the bus message worker in its own thread.
    bus::SharedObjectsStorage storage;
    // Measures for the log line only; the limit itself is kept by waitForAnswer.
    QElapsedTimer watch;
    watch.start();
    if (!storage.waitForAnswer(uid, CHECK_TIMEOUT_MS)) {
        // Nobody waits any more: an answer that comes after this is dropped.
        storage.takeCmd(uid);
        qWarning() << "The print service did not answer the printer check within"
                   << CHECK_TIMEOUT_MS << "ms";
        return frprint::TxtPrinterError(NO_ANSWER);
    }
    frprint::TxtPrinterError error;
    error.setMap(storage.takeCmd(uid).params());
    qDebug().nospace() << "Printer state after " << watch.elapsed() << " ms: errors 0x" << Qt::hex
                       << error.errorCode() << " " << error.errorText();
    return error;
}
