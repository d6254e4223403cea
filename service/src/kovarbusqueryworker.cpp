/*
 * Waits for the bus, puts the shared objects into the storage, publishes the cashiers and only
 * then emits the signals that let the rest of the service begin. doStart enters loadSharedObjects
 * directly or by way of a polling timer; a failed settings load goes back to polling or to a retry
 * with a longer wait, so start-up ends only once the settings object is found or known to be
 * absent. The later slots don't depend on each other: each asks for the query handler again,
 * because it can be missing or closed by then, and sends at most one command or object.
 */
#include "kovarbusqueryworker.h"

#include "fscbussettings.h"

#include "relayd/relaydqueryhandler.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "slipprint/txtprintererror.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frtypeandmodes.h"
#include "zunderclient/cashier.h"
#include "zunderclient/vorntaxmap.h"
#include "zunderclient/zunderbus.h"

#include <QDebug>
#include <QTimer>

namespace zb = core::zunderbus;

namespace {

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

KovarBusQueryWorker::KovarBusQueryWorker()
    : bus::RelaydQueryWorker(latin(zb::BUS_NAME), {latin(zb::SETTINGS_OBJECT_NAME),
                                                   frprint::TxtPrinterError::OBJECT_NAME,
                                                   latin(core::VornTaxMap::OBJECT_NAME)})
{ }

bool KovarBusQueryWorker::doStart()
{
    if (!bus::RelaydQueryWorker::doStart())
        return false;
    // Taken after the base start and connected before any load, so that printReceipt's later
    // delivery reports have a way out.
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    if (handler) {
        connect(handler, &bus::RelaydQueryHandler::commandDelivered, this,
                &KovarBusQueryWorker::receiptDelivered);
    }
    // A closed handler doesn't fail the start: polling takes over and doStart still returns true.
    if (handler && handler->isOpen())
        loadSharedObjects();
    else if (handler)
        waitForBus();
    return true;
}

bool KovarBusQueryWorker::doStop()
{
    // The timer goes before the base stops, so that no poll runs on a stopped worker. The pointer
    // is null when polling has ended or never began, and deleting null does nothing.
    delete m_busPoll;
    m_busPoll = nullptr;
    return bus::RelaydQueryWorker::doStop();
}

// Without the bus the service would never learn its settings; so the worker keeps
// looking and starts the service's work as soon as the bus is there.
void KovarBusQueryWorker::waitForBus()
{
    qWarning() << "The bus is not reachable: the service waits for it to load its settings";
    // Started together with the warning above, so the first reminder comes a full
    // BUS_WAIT_REPORT_MS after it.
    m_lastWaitReport.start();
    m_busPoll = new QTimer(this);
    m_busPoll->setInterval(BUS_POLL_MS);
    connect(m_busPoll, &QTimer::timeout, this, &KovarBusQueryWorker::pollBus);
    m_busPoll->start();
}

void KovarBusQueryWorker::waitLonger()
{
    // Warns on the first slow answer only. The flag stays set, and loadSharedObjects uses it to
    // log that the wait is over.
    if (!m_toldSlow) {
        m_toldSlow = true;
        qWarning() << "The bus is reachable but slow to answer: the service waits longer for its"
                      " settings, up to"
                   << SLOW_BUS_WAIT_MS / 1000 << "s each time";
    }
    // Doubles up to the cap: a wait of 10000 ms becomes 20000, then 32000 instead of 40000. It is
    // never lowered again, so later fetches, downloadSettings included, keep the longer wait.
    m_loadWaitMs = qMin(m_loadWaitMs * 2, SLOW_BUS_WAIT_MS);
    // Out of this call, so that a stop is taken between two tries.
    QTimer::singleShot(0, this, &KovarBusQueryWorker::loadSharedObjects);
}

void KovarBusQueryWorker::pollBus()
{
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    if (handler && handler->isOpen()) {
        // This slot runs inside the timer's own signal, so the timer may not be deleted directly.
        // The pointer is cleared before the load because a failed load can call waitForBus, which
        // stores a new timer there.
        m_busPoll->deleteLater();
        m_busPoll = nullptr;
        qInfo() << "The bus is reachable now";
        loadSharedObjects();
        return;
    }
    // With a poll every 250 ms and a report every 60000 ms, about 240 polls pass between two log
    // lines.
    if (m_lastWaitReport.elapsed() >= BUS_WAIT_REPORT_MS) {
        qWarning() << "The bus is still not reachable: the service still waits for its settings";
        m_lastWaitReport.restart();
    }
}

// A missing handler counts as Failed, not Absent, so that the caller tries again instead of
// settling for defaults. The storage changes only on Found.
bus::RelaydQueryHandler::LoadStatus KovarBusQueryWorker::fetch(const QString &name)
{
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    bus::RelaydObject object;
    const auto status = handler ? handler->load(name, object, m_loadWaitMs)
                                : bus::RelaydQueryHandler::LoadStatus::Failed;
    if (status == bus::RelaydQueryHandler::LoadStatus::Found)
        storage().store(object);
    return status;
}

void KovarBusQueryWorker::loadSharedObjects()
{
    // Stopped while a try was due.
    if (!queryHandler())
        return;
    // Only this object decides whether the start goes on: Found and Absent both continue below,
    // Failed leaves before any signal is emitted.
    switch (fetch(latin(zb::SETTINGS_OBJECT_NAME))) {
    case bus::RelaydQueryHandler::LoadStatus::Found: {
        FscBusSettings settings;
        settings.load();
        qInfo().noquote() << "Bus settings:" << settings.logText();
        break;
    }
    case bus::RelaydQueryHandler::LoadStatus::Absent:
        qWarning() << "START WITH DEFAULT SETTINGS";
        break;
    // openHandler tells the two failures apart: a bus that is open, or opens now, was merely slow;
    // otherwise it is unreachable. Either way the whole method runs again later.
    case bus::RelaydQueryHandler::LoadStatus::Failed:
        // Defaults would hide the real settings.
        if (openHandler())
            waitLonger();
        else
            waitForBus();
        return;
    }
    if (m_toldSlow)
        qInfo() << "The bus has answered: the service has its settings";
    // The results of these two loads are ignored: the service starts without them.
    fetch(frprint::TxtPrinterError::OBJECT_NAME);
    fetch(latin(core::VornTaxMap::OBJECT_NAME));
    cashiersChanged();
    Q_EMIT settingsLoaded();
    Q_EMIT settingsReady();
}

// Emits nothing unless the object was found, and doesn't schedule another try. settingsReady
// belongs to the start alone.
void KovarBusQueryWorker::downloadSettings()
{
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    if (handler && handler->isOpen()
        && fetch(latin(zb::SETTINGS_OBJECT_NAME)) == bus::RelaydQueryHandler::LoadStatus::Found)
        Q_EMIT settingsLoaded();
}

// Not a mere query: it tries to open a closed handler, and returns false when there is none or it
// stays closed.
bool KovarBusQueryWorker::openHandler()
{
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    return handler && (handler->isOpen() || handler->open());
}

void KovarBusQueryWorker::cashiersChanged()
{
    core::FrPasswords passwords;
    passwords.load();
    if (!openHandler())
        return;
    bus::RelaydObject object;
    // The list goes out whole each time, not just the cashier that changed.
    object.setContent({{latin(zb::key::CASHIERS), passwords.cashiersList()}});
    object.setStored(true);
    object.setPermanent(true);
    object.setPublisher(queryHandler()->clientName());
    // Cashiers carry their passwords.
    object.setIsLogged(false);
    object.setDateTime(QDateTime::currentDateTime());
    object.setName(latin(core::Cashier::CASHIERS_OBJECT_NAME));
    object.genUid();
    queryHandler()->publish(object);
}

// Takes the print service's settings as the base and overrides the printer type, model, baud rate,
// port and trailing empty lines, the last four from the device tables. Other settings pass through
// as they were read.
void KovarBusQueryWorker::checkPrinterSettings()
{
    frprint::PrintServiceSettings settings;
    const QString settingsName = frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME;
    const QPointer<bus::RelaydQueryHandler> handler = queryHandler();
    bus::RelaydObject loaded;
    // Loaded directly instead of through fetch, so the print service's object doesn't enter this
    // worker's storage.
    const auto status = handler ? handler->load(settingsName, loaded)
                                : bus::RelaydQueryHandler::LoadStatus::Failed;
    if (status == bus::RelaydQueryHandler::LoadStatus::Failed) {
        // Reconciling against settings that could not be read would overwrite the print
        // service's real ones.
        qWarning()
                << "Printer settings not checked: the print service's settings could not be read";
        return;
    }
    // When the bus holds no such object, the comparison below starts from default-constructed
    // settings.
    if (status == bus::RelaydQueryHandler::LoadStatus::Found)
        settings.parseBusObject(loaded);

    core::FrDevicesSettingsTable devices;
    devices.load();
    // The printer and its port are edited as local copies; setPortSettings and setRs232Printer
    // below write them back, and without these the changes would be lost.
    frprint::Rs232PrinterSettings printer = settings.rs232Printer();
    bool changed = false;
    if (settings.printerType() != frprint::PrintServiceSettings::SerialPrinter) {
        settings.setPrinterType(frprint::PrintServiceSettings::SerialPrinter);
        changed = true;
    }
    if (printer.model() != devices.printerModel()) {
        printer.setModel(devices.printerModel());
        changed = true;
    }
    qtkit::Rs232PortSettings port = printer.portSettings();
    if (devices.printerBaudrate() != uint(port.baudRate())) {
        port.setBaudRate(qint32(devices.printerBaudrate()));
        changed = true;
    }
    const QString tablePort = devices.printerPort().trimmed();
    const QString printerPort = port.portName().trimmed();
    qWarning().noquote() << "Receipt printer port: devices table" << tablePort << "print service"
                         << printerPort;
    // Surrounding spaces don't count as a difference: " COM3" equals "COM3". The name is set
    // untrimmed, yet the next check finds the two equal.
    if (printerPort != tablePort) {
        port.setPortName(devices.printerPort());
        changed = true;
    }
    printer.setPortSettings(port);
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    if (printer.emptyStringsAtEnd() != typeAndModes.emptyStringsAtEnd()) {
        printer.setEmptyStringsAtEnd(typeAndModes.emptyStringsAtEnd());
        changed = true;
    }
    settings.setRs232Printer(printer);

    // Nothing is published when all values agree, and the bus isn't even opened for it.
    if (!changed || !openHandler())
        return;
    queryHandler()->publish(settings.toBusObject(queryHandler()->clientName()));
}

void KovarBusQueryWorker::print(const frprint::TextPrinterDocument &doc)
{
    // With no open bus the document is dropped without a report, unlike in printReceipt.
    if (openHandler())
        queryHandler()->sendCommand(printServiceCommand(QStringLiteral("print"), doc.toMap()));
}

void KovarBusQueryWorker::printReceipt(const frprint::TextPrinterDocument &doc,
                                       const QString &receiptId, quint64 copy, bool askConfirmation)
{
    // The fresh uid made by printServiceCommand is replaced below.
    bus::RelaydCommand command = printServiceCommand(QStringLiteral("print"), doc.toMap());
    // Every copy under the receipt's own id, so that the print service prints one of
    // them whatever reaches it twice.
    command.setUid(receiptId);
    // Its print blocks stay out of the logs; the server client logs its document number
    // and size.
    command.setIsLogged(false);
    // A copy that can't be handed over is reported here at once; for an accepted one the report
    // comes through the connection made in doStart.
    if (!openHandler() || !queryHandler()->deliverCommand(command, copy, askConfirmation))
        Q_EMIT receiptDelivered(receiptId, copy, bus::RelaydDelivery::NotDelivered);
}

void KovarBusQueryWorker::testPrinter()
{
    if (openHandler())
        queryHandler()->sendCommand(printServiceCommand(QStringLiteral("test"), QVariantMap()));
}

// Gives each command a new uid, so two otherwise equal commands remain distinct.
bus::RelaydCommand KovarBusQueryWorker::printServiceCommand(const QString &name,
                                                            const QVariantMap &params)
{
    bus::RelaydCommand command;
    command.setDateTime(QDateTime::currentDateTime());
    command.setName(name);
    command.setParams(params);
    command.setReciever(frprint::PrintServiceSettings::SERVICE_BUSNAME);
    command.setSender(latin(zb::BUS_NAME));
    command.genUid();
    return command;
}
