/*
 * Serves the bus commands addressed to the register: a command's name, in lower case, selects a
 * handler that reads or changes the device tables, the settings object or the device state. A
 * handler builds its reply through answer() or sendErrorAnswer(), and the reply leaves as the
 * sendCommand signal rather than being written to the bus here. Handlers keep no state between
 * commands: each loads its tables afresh, changes them, saves them and then answers. Changes that
 * concern other workers are announced by signals after the save.
 */
#include "kovarbusmsgworker.h"

#include "frtasks/fscdevicestate.h"
#include "fscbussettings.h"

#include "relayd/relaydmessagereciever.h"
#include "slipprint/printerinfo.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/vornvalueformatter.h"
#include "vornframe/frcmd.h"
#include "vornframe/frprotocol.h"
#include "zunderclient/cashier.h"
#include "zunderclient/frprintersettings.h"
#include "zunderclient/zunderbus.h"

#include <QDebug>
#include <QHash>

namespace zb = core::zunderbus;

namespace {

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

// The printer that the fiscal core falls back to for kinds it does not know.
const char FALLBACK_PRINTER_PORT[] = "png";
constexpr uint FALLBACK_PRINTER_BAUDRATE = 9600;
constexpr uchar FALLBACK_SYMBOLS_PER_LINE = 64;
// The largest value a uchar holds; 256 would turn into 0 in the cast that stores it.
constexpr int MAX_EMPTY_LINES = 255;

} // namespace

KovarBusMsgWorker::KovarBusMsgWorker()
    : bus::RelaydMsgWorker(latin(zb::BUS_NAME), bus::RelaydMsgWorker::ProcessCommands)
{ }

// Returns a pointer to a member function, or null for a name without a handler. Keys must be in
// lower case, since the caller lowers the command's name before the lookup and the hash compares
// exactly.
KovarBusMsgWorker::Handler KovarBusMsgWorker::handlerFor(const QString &lowerCaseName)
{
    // Built once, at the first call, and only read after that.
    static const QHash<QString, Handler> handlers = [] {
        QHash<QString, Handler> h;
        h.insert(latin(zb::command::GET_FULL_STATE), &KovarBusMsgWorker::getFullState);
        h.insert(latin(zb::command::GET_REGISTRATION_INFO),
                 &KovarBusMsgWorker::getRegistrationInfo);
        h.insert(latin(zb::command::GET_PRINTER_SETTINGS), &KovarBusMsgWorker::getPrinterSettings);
        h.insert(latin(zb::command::SET_PRINTER_SETTINGS), &KovarBusMsgWorker::setPrinterSettings);
        h.insert(latin(zb::command::GET_CASHIERS), &KovarBusMsgWorker::getCashiers);
        h.insert(latin(zb::command::SET_CASHIERS), &KovarBusMsgWorker::setCashiers);
        h.insert(latin(zb::command::SET_CASHIER), &KovarBusMsgWorker::setCashier);
        h.insert(latin(zb::command::GET_DISCOUNTS), &KovarBusMsgWorker::getDiscounts);
        h.insert(latin(zb::command::SET_DISCOUNTS), &KovarBusMsgWorker::setDiscounts);
        h.insert(latin(zb::command::GET_SECTIONS), &KovarBusMsgWorker::getSections);
        h.insert(latin(zb::command::SET_SECTIONS), &KovarBusMsgWorker::setSections);
        h.insert(latin(zb::command::GET_VORN_MODEL_DATA), &KovarBusMsgWorker::getVornModelData);
        h.insert(latin(zb::command::SET_VORN_MODEL_DATA), &KovarBusMsgWorker::setVornModelData);
        h.insert(latin(zb::command::GET_VORN_PORT), &KovarBusMsgWorker::getVornPort);
        h.insert(latin(zb::command::SET_VORN_PORT), &KovarBusMsgWorker::setVornPort);
        // Fiscal-core commands that the emulated register cannot carry out.
        for (const char *name :
             {"getfiscaldoc", "postfiscalcheck", "xreport", "opencycle", "closecycle", "calcreport",
              "printsimpletext", "reprintlastcheck", "getofdsettings", "setofdsettings", "activate",
              "printreport", "payout", "introduction", "closefs", "cleandebugfs", "posttestcheck",
              "getmodeldata", "setmodeldata"})
            h.insert(latin(name), &KovarBusMsgWorker::sendUnsupported);
        return h;
    }();
    return handlers.value(lowerCaseName, nullptr);
}

void KovarBusMsgWorker::doProcessCommand(const bus::RelaydCommand &command)
{
    // Lowering the name lets "XReport" and "xreport" reach the same handler. Names not in the
    // table go on to the base class, so its own commands keep working.
    const Handler handler = handlerFor(command.name().toLower());
    if (handler)
        (this->*handler)(command);
    else
        bus::RelaydMsgWorker::doProcessCommand(command);
}

void KovarBusMsgWorker::doProcessObject(bus::RelaydObject object)
{
    // The storage holds the object already; readers take it from there.
    if (object.name() == QLatin1String(zb::SETTINGS_OBJECT_NAME))
        Q_EMIT settingsLoaded();
    else
        unprocessedObject(object);
}

// Only asks whether a receiver exists, where openReciever() also tries to open one that is closed.
// The pointer is a QPointer, which turns null by itself when the receiver is deleted.
bool KovarBusMsgWorker::hasReciever() const
{
    return !messageReciever().isNull();
}

bool KovarBusMsgWorker::openReciever() const
{
    const QPointer<bus::RelaydMessageReciever> reciever = messageReciever();
    // An open receiver is left alone; open() is called only for a closed one, and its failure
    // makes the caller skip the answer.
    return reciever && (reciever->isOpen() || reciever->open());
}

void KovarBusMsgWorker::answer(const bus::RelaydCommand &request, const char *name,
                               const QVariantMap &params, bool logged)
{
    // Checked here as well, because some handlers call answer() without a check of their own;
    // without a receiver there is no client name to send under, and the reply is dropped.
    const QPointer<bus::RelaydMessageReciever> reciever = messageReciever();
    if (!reciever)
        return;
    bus::RelaydCommand reply;
    reply.setDateTime(QDateTime::currentDateTime());
    // The cashier handlers pass false, because their replies are filled from the password table
    // and should stay out of the log.
    reply.setIsLogged(logged);
    reply.setName(latin(name));
    reply.setNeedAnswer(false);
    reply.setParams(params);
    // The request's uid as parent lets the client match the reply to its request; the reply gets a
    // uid of its own below.
    reply.setParentUid(request.uid());
    reply.setReciever(request.sender());
    reply.setSender(reciever->clientName());
    reply.genUid();
    Q_EMIT sendCommand(reply);
}

void KovarBusMsgWorker::sendErrorAnswer(const bus::RelaydCommand &request, quint8 code,
                                        const char *name)
{
    // The code and its description sit in a map of their own under the message key, unlike a
    // successful answer, whose values lie at the top level. A client can tell a refusal by that
    // key even when both come under the same answer name.
    const QVariantMap message {
            {latin(zb::key::RESULT), int(code)},
            {latin(zb::key::RESULT_DESCRIPTION), core::FrCmd::resultDescription(quint16(code))}};
    answer(request, name ? name : zb::answer::COMMAND_ANSWER, {{latin(zb::key::MESSAGE), message}});
}

void KovarBusMsgWorker::sendUnsupported(const bus::RelaydCommand &command)
{
    // No answer name is given, so the refusal goes out under the general command answer.
    sendErrorAnswer(command, FrResult::UnknownCommand);
}

void KovarBusMsgWorker::getFullState(const bus::RelaydCommand &command)
{
    if (!hasReciever())
        return;
    const bool beauty = command.params().value(latin(zb::key::BEAUTY), false).toBool();
    // One snapshot serves the whole answer, so the status and the registration number belong to
    // the same moment even if the task worker changes the state meanwhile.
    const FscFullState fullState = FscDeviceState::snapshot().fullState();
    QVariantMap params = fullState.toMap(false);
    if (!beauty)
        params.insert(QStringLiteral("fsStatus"), fullState.fsStatus().toMap());
    // A number of blanks alone counts as none, and then the key is left out rather than sent
    // empty.
    const QString regNumber = fullState.regData().regNumeber().trimmed();
    if (!regNumber.isEmpty())
        params.insert(latin(zb::key::REG_NUMBER), regNumber);
    answer(command, zb::answer::FULL_STATE, params);
}

void KovarBusMsgWorker::getRegistrationInfo(const bus::RelaydCommand &command)
{
    if (!hasReciever())
        return;
    answer(command, zb::answer::COMMAND_ANSWER,
           FscDeviceState::snapshot().fullState().regData().toMap());
}

void KovarBusMsgWorker::getPrinterSettings(const bus::RelaydCommand &command)
{
    if (!hasReciever())
        return;
    // The answer is put together from two tables: kind, port and speed come from the devices
    // table, line width and trailing empty lines from the type and modes table.
    core::FrDevicesSettingsTable devices;
    devices.load();
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    core::FrPrinterSettings settings;
    settings.setType(devices.printerType());
    settings.setPortName(devices.printerPort());
    settings.setBaudrate(int(devices.printerBaudrate()));
    settings.setSymbolsPerLine(typeAndModes.symbolsPerLine());
    settings.setEmptyStringsEtEnd(typeAndModes.emptyStringsAtEnd());
    answer(command, zb::answer::PRINTER_SETTINGS, settings.toMap());
}

void KovarBusMsgWorker::setPrinterSettings(const bus::RelaydCommand &command)
{
    if (!hasReciever())
        return;
    core::FrPrinterSettings settings;
    settings.setMap(command.params());
    // The register keeps the empty lines in one byte.
    if (settings.emptyStringsEtEnd() < 0 || settings.emptyStringsEtEnd() > MAX_EMPTY_LINES) {
        qWarning() << "Refused printer settings with" << settings.emptyStringsEtEnd()
                   << "empty lines at the end";
        // Refused before either table is loaded, so a bad request changes nothing on disk.
        sendErrorAnswer(command, FrResult::WrongFormat, zb::answer::PRINTER_SETTINGS);
        return;
    }
    // Both tables are read before they are changed, so that saving writes back the stored values
    // of the fields this command doesn't touch.
    core::FrDevicesSettingsTable devices;
    devices.load();
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    // The printer kind decides for the whole request: with an unknown kind, the requested port,
    // speed and width are dropped together and the fallback set is stored instead.
    if (frprint::PrinterInfo::byKind(settings.type()).isValid()) {
        devices.setPrinterType(settings.type());
        devices.setPrinterPort(settings.portName());
        devices.setPrinterBaudrate(uint(settings.baudrate()));
        typeAndModes.setSymbolsPerLine(uchar(settings.symbolsPerLine() & 0xFF));
        typeAndModes.setEmptyStringsAtEnd(uchar(settings.emptyStringsEtEnd()));
    } else {
        // The fallback sets no count of trailing empty lines, so the table keeps its earlier one.
        devices.setPrinterBaudrate(FALLBACK_PRINTER_BAUDRATE);
        devices.setPrinterPort(latin(FALLBACK_PRINTER_PORT));
        devices.setPrinterType(core::ImagePrinter);
        typeAndModes.setSymbolsPerLine(FALLBACK_SYMBOLS_PER_LINE);
    }
    qWarning().noquote() << "Receipt printer port:" << devices.printerPort()
                         << "; fallback port:" << FALLBACK_PRINTER_PORT;
    const bool devicesSaved = devices.save();
    // The second table is saved only if the first one was. When only the second save fails, the
    // devices are already on disk, so the change is still announced although the client gets a
    // storage error.
    const bool saved = devicesSaved && typeAndModes.save();
    // After the saves: the query worker reads both tables from their files.
    if (devicesSaved)
        Q_EMIT printerSettingsChanged();
    if (!saved) {
        sendErrorAnswer(command, FrResult::StorageError, zb::answer::PRINTER_SETTINGS);
        return;
    }
    // The request as parsed, not what was stored in its place.
    answer(command, zb::answer::PRINTER_SETTINGS, settings.toMap());
}

void KovarBusMsgWorker::getCashiers(const bus::RelaydCommand &command)
{
    core::FrPasswords passwords;
    passwords.load();
    if (!openReciever())
        return;
    // Sent with logging off, since the list comes from the password table.
    answer(command, zb::answer::CASHIERS, {{latin(zb::key::CASHIERS), passwords.cashiersList()}},
           false);
}

void KovarBusMsgWorker::setCashiers(const bus::RelaydCommand &command)
{
    core::FrPasswords passwords;
    passwords.load();
    const QVariantList cashiers = command.params().value(latin(zb::key::CASHIERS)).toList();
    // An empty or missing list skips the change but not the rest: the table is saved as loaded,
    // the cashiers are announced and the stored list is returned. A list that the table rejects
    // ends here, before anything is saved.
    if (!cashiers.isEmpty() && !passwords.setCashisrsList(cashiers)) {
        sendErrorAnswer(command, FrResult::WrongFormat, zb::answer::CASHIERS);
        return;
    }
    if (!passwords.save()) {
        sendErrorAnswer(command, FrResult::StorageError, zb::answer::CASHIERS);
        return;
    }
    // Read again after the save, so the answer shows what the file now holds and not what the
    // client sent.
    passwords.load();
    // Emitted before the receiver is checked: the other workers learn of the change even if the
    // client can't be answered.
    Q_EMIT cashiersChanged();
    if (!openReciever())
        return;
    answer(command, zb::answer::CASHIERS, {{latin(zb::key::CASHIERS), passwords.cashiersList()}},
           false);
}

void KovarBusMsgWorker::setCashier(const bus::RelaydCommand &command)
{
    core::FrPasswords passwords;
    passwords.load();
    // Built from the parameters alone; its number is used again below to find the stored record
    // for the answer.
    core::Cashier cashier;
    cashier.setMap(command.params());
    passwords.setCashier(cashier);
    if (!passwords.save()) {
        sendErrorAnswer(command, FrResult::StorageError, zb::answer::CASHIER);
        return;
    }
    passwords.load();
    Q_EMIT cashiersChanged();
    if (!openReciever())
        return;
    // Looked up by number in the reloaded table, so the client sees the record as it was stored.
    answer(command, zb::answer::CASHIER, passwords.cashierByNumber(cashier.number()).toMap(),
           false);
}

namespace {

// Discounts and sections answer alike: the list travels under the answer's name.
template<typename Table>
bool readList(bool (Table::*get)(QList<QVariant> &) const, QVariantList &list)
{
    // Table is deduced from the class of the member pointer the caller passes, so naming the
    // getter is enough to choose the table.
    Table table;
    table.load();
    return (table.*get)(list);
}

// False when the table could not be written.
template<typename Table>
bool writeList(void (Table::*set)(const QList<QVariant> &), const QVariantList &list)
{
    Table table;
    table.load();
    // An empty list keeps what the table holds.
    if (!list.isEmpty())
        (table.*set)(list);
    // Runs for an empty list too, so the result tells whether the file can be written even when
    // nothing was changed.
    return table.save();
}

} // namespace

void KovarBusMsgWorker::getDiscounts(const bus::RelaydCommand &command)
{
    QVariantList list;
    // When the getter reports failure, the right side isn't evaluated and no answer is sent at
    // all.
    if (readList(&core::FrDiscountsTable::getDiscounts, list) && openReciever())
        answer(command, zb::answer::DISCOUNTS, {{latin(zb::key::DISCOUNTS), list}});
}

void KovarBusMsgWorker::setDiscounts(const bus::RelaydCommand &command)
{
    // A missing key or a value that is no list gives an empty list, which writeList() treats as
    // nothing to change.
    const QVariantList list = command.params().value(latin(zb::key::DISCOUNTS)).toList();
    if (!writeList(&core::FrDiscountsTable::setDiscounts, list)) {
        sendErrorAnswer(command, FrResult::StorageError, zb::answer::DISCOUNTS);
        return;
    }
    // The request's list, not the table's: an empty request is answered empty.
    if (openReciever())
        answer(command, zb::answer::DISCOUNTS, {{latin(zb::key::DISCOUNTS), list}});
}

void KovarBusMsgWorker::getSections(const bus::RelaydCommand &command)
{
    QVariantList list;
    if (readList(&core::FrSectionsTable::getSections, list) && openReciever())
        answer(command, zb::answer::SECTIONS, {{latin(zb::key::SECTIONS), list}});
}

void KovarBusMsgWorker::setSections(const bus::RelaydCommand &command)
{
    const QVariantList list = command.params().value(latin(zb::key::SECTIONS)).toList();
    // The setter passed here selects the sections table; only a failed save leads to the error
    // answer.
    if (!writeList(&core::FrSectionsTable::setSections, list)) {
        sendErrorAnswer(command, FrResult::StorageError, zb::answer::SECTIONS);
        return;
    }
    if (openReciever())
        answer(command, zb::answer::SECTIONS, {{latin(zb::key::SECTIONS), list}});
}

void KovarBusMsgWorker::getVornModelData(const bus::RelaydCommand &command)
{
    FscBusSettings settings;
    settings.load();
    // The values come from the getters, so an object without identity keys is answered with the
    // defaults, not with empty fields.
    answer(command, zb::answer::MODEL_DATA,
           {{latin(zb::key::MODEL), int(settings.vornKktModel())},
            {latin(zb::key::NAME), settings.vornKktName()},
            {latin(zb::key::VERSION), settings.vornKktVersion()}});
}

void KovarBusMsgWorker::setVornModelData(const bus::RelaydCommand &command)
{
    const QVariantMap params = command.params();
    const QString modelKey = latin(zb::key::MODEL);
    const QString nameKey = latin(zb::key::NAME);
    const QString versionKey = latin(zb::key::VERSION);
    bool modelIsNumber = false;
    // The flag tells a real 0 from a failed conversion: both return 0, but a missing or
    // non-numeric model leaves the flag false and is refused below.
    const uint model = params.value(modelKey).toUInt(&modelIsNumber);
    // Without every key the request would wipe the register's identity.
    if (!params.contains(nameKey) || !params.contains(versionKey) || !modelIsNumber) {
        qWarning() << "Refused model data without a model number, a name and a version:" << command;
        sendErrorAnswer(command, FrResult::WrongFormat, zb::answer::MODEL_DATA);
        return;
    }

    // The published object replaces the whole content, so the present one is loaded first.
    // Starting from an empty map would drop the remote server's endpoints and credentials along
    // with every other key.
    FscBusSettings settings;
    settings.load();
    settings.setVornKktModel(quint16(model));
    settings.setVornKktName(params.value(nameKey).toString());
    settings.setVornKktVersion(params.value(versionKey).toString());

    bus::RelaydObject object;
    object.setName(latin(zb::SETTINGS_OBJECT_NAME));
    object.setContent(settings.content());
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.setPermanent(true);
    object.setPublisher(latin(zb::BUS_NAME));
    // The object carries the remote server's password.
    object.setIsLogged(false);
    object.genUid();
    // The signal is queued towards the controller, so the storage may still hold the old object
    // when the lines below run; they take the new identity from the local settings instead of
    // loading it again.
    Q_EMIT publishObject(object);

    // The formatter's identity is set through static functions and so is shared by the process. It
    // takes one byte of the model: the default 200 passes whole, while 456 would give 200 as well.
    core::VornValueFormatter::setKktModel(uchar(settings.vornKktModel() & 0xFF));
    core::VornValueFormatter::setKktName(settings.vornKktName());
    core::VornValueFormatter::setKktVersion(settings.vornKktVersion());
    // Returns the request's parameters as they came, including any keys this command doesn't use.
    answer(command, zb::answer::MODEL_DATA, params);
}

void KovarBusMsgWorker::getVornPort(const bus::RelaydCommand &command)
{
    // The TCP port is kept in the type and modes table, not in the bus settings object that holds
    // the register's identity.
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    answer(command, zb::answer::VORN_PORT,
           {{latin(zb::key::PORT), typeAndModes.getValue(1, core::FrTypeAndModes::TcpPort)}});
}

void KovarBusMsgWorker::setVornPort(const bus::RelaydCommand &command)
{
    bool isNumber = false;
    // Read as a full uint so that the range check sees the real number: 70000 stays 70000 and is
    // refused, where a 16-bit value would already have wrapped to 4464.
    const uint port = command.params().value(latin(zb::key::PORT)).toUInt(&isNumber);
    // A missing or impossible port would leave the register unreachable over TCP.
    if (!isNumber || port == 0 || port > 65535) {
        qWarning() << "Refused a TCP port that is missing or out of range:" << command;
        sendErrorAnswer(command, FrResult::WrongFormat, zb::answer::VORN_PORT);
        return;
    }
    core::FrTypeAndModes typeAndModes;
    // Fills the table before the change, so that saving keeps its other values.
    typeAndModes.refresh();
    typeAndModes.setValue(1, core::FrTypeAndModes::TcpPort, port);
    if (!typeAndModes.save()) {
        sendErrorAnswer(command, FrResult::StorageError, zb::answer::VORN_PORT);
        return;
    }
    // Answers with the value the table now gives back rather than with the number from the
    // request.
    answer(command, zb::answer::VORN_PORT,
           {{latin(zb::key::PORT), typeAndModes.getValue(1, core::FrTypeAndModes::TcpPort)}});
}
