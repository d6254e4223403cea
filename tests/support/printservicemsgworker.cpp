/*
 * Sorts incoming bus traffic by name and passes it to the controller as signals. A print test and
 * a printer check are confirmed here at once, while a document stays open until the controller
 * reports back. The check is answered from m_printerError, which starts as a default
 * TxtPrinterError and is replaced through setPrinterError().
 */
#include "support/printservicemsgworker.h"

#include "relayd/relaydmessagereciever.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/txtprintererror.h"

#include <QDateTime>

const QString PrintServiceMsgWorker::CHECK_ANSWER_NAME = QStringLiteral("printerState");

PrintServiceMsgWorker::PrintServiceMsgWorker(const QString &clientName)
    : bus::RelaydMsgWorker(clientName, ProcessCommands | PersistentSession | ConfirmsCommands)
    , m_printerError(frprint::TxtPrinterError().toMap())
{ }

void PrintServiceMsgWorker::doProcessCommand(const bus::RelaydCommand &command)
{
    if (command.name() == QLatin1String("print")) {
        // No commandDone() here: a confirmation now would count a document as printed before it
        // was written.
        Q_EMIT documentReceived(command);
    } else if (command.name() == QLatin1String("test")) {
        Q_EMIT printTestReceived();
        commandDone(command);
    } else if (command.name() == QLatin1String("testCmd")) {
        bus::RelaydCommand answer;
        answer.setName(CHECK_ANSWER_NAME);
        answer.setParams(m_printerError);
        answer.setSender(clientName());
        // The answer goes back to whoever asked, and the parent uid ties it to that question,
        // while genUid() gives it an identity of its own.
        answer.setReciever(command.sender());
        answer.setParentUid(command.uid());
        answer.setDateTime(QDateTime::currentDateTime());
        answer.genUid();
        Q_EMIT sendCommand(answer);
        Q_EMIT printerChecked();
        commandDone(command);
    } else {
        // Names not known here are left to the base class.
        bus::RelaydMsgWorker::doProcessCommand(command);
    }
}

void PrintServiceMsgWorker::doProcessObject(bus::RelaydObject object)
{
    if (object.name() == frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME)
        Q_EMIT settingsReceived(object.content());
    else
        unprocessedObject(object);
}
