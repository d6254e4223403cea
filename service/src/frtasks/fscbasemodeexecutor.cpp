/*
 * Answers one protocol command per call of execute, which copies the command out of the task,
 * routes it by its code, and puts the answered copy back with the outcome. Common codes go
 * straight to the shared dispatch, and other codes pass through the virtual isModeCmd and
 * execModeCmd, where a derived mode joins in. Handlers that print follow one path: check the
 * printer, build a document from blocks, hand it to the proxy. The count of printed lines is
 * shared by the whole process and links separate commands, because printText raises it and a later
 * finishTicket decides by it whether there is a ticket to cut.
 */
#include "frtasks/fscbasemodeexecutor.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscregisters.h"
#include "srvapi/lastreceipt.h"
#include "srvapi/owedreceipts.h"
#include "vornprinterproxy.h"

#include "qtkit/appversionmanager.h"
#include "qtkit/sysutils.h"
#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "slipprint/textprinterdocument.h"
#include "slipprint/txtprintererror.h"
#include "taxpapers/propertytag.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/printdocumentformatter.h"
#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>

#include <atomic>

namespace {

// Must hold the same codes as the cases in execCommonCmd. A code listed here without a case there
// is refused by the default branch, and a case without an entry here is not reached through
// execute in the base mode.
const QSet<quint8> &commonCommands()
{
    static const QSet<quint8> codes
            = {FrCommand::DeviceState,  FrCommand::StateCode,      FrCommand::DeviceType,
               FrCommand::Version,      FrCommand::ReadRegister,   FrCommand::SetDate,
               FrCommand::SetTime,      FrCommand::PrintText,      FrCommand::FinishTicket,
               FrCommand::CashInDrawer, FrCommand::ShiftTotals,    FrCommand::SetTimeZone,
               FrCommand::ReadTimeZone, FrCommand::PrintLastCheck, FrCommand::PrintDocument,
               FrCommand::Acknowledge};
    return codes;
}

// Kept outside the executor because the lines and the ticket end arrive as separate tasks, each
// with an executor of its own.
std::atomic<int> printedLinesCount {0};

// Inclusive and applied to the hours before the sign, so the accepted zones run from -12 to 12.
constexpr uint MAX_TIME_ZONE_HOURS = 12;

// Printer error bits as the print service reports them, by the result they give.
constexpr quint32 NO_PAPER_BITS = frprint::TxtPrinterError::NoPaper;
constexpr quint32 NO_PRINTER_BITS
        = frprint::TxtPrinterError::NotConnected | frprint::TxtPrinterError::Offline;
constexpr quint32 PRINTER_FAILURE_BITS
        = frprint::TxtPrinterError::CutterError | frprint::TxtPrinterError::MechanicalError
          | frprint::TxtPrinterError::HeadOverheat | frprint::TxtPrinterError::PaperJam
          | frprint::TxtPrinterError::HeadError | frprint::TxtPrinterError::CoverOpen;

// The printer state that the print service last published; without one the printer
// counts as not connected.
frprint::TxtPrinterError publishedPrinterState()
{
    bus::SharedObjectsStorage storage;
    bus::RelaydObject object;
    if (!storage.get(frprint::TxtPrinterError::OBJECT_NAME, object)) {
        qWarning() << "The print service has published no printer state";
        // With nothing published, a check that is not live therefore ends in NoPrinter, not in
        // success.
        return frprint::TxtPrinterError(frprint::TxtPrinterError::NotConnected);
    }
    frprint::TxtPrinterError error;
    error.setMap(object.content());
    return error;
}

} // namespace

FscBaseModeExecutor::FscBaseModeExecutor(VornPrinterProxy *printerProxy,
                                         VornRelaydProxy *relaydProxy)
    : m_printerProxy(printerProxy)
    , m_relaydProxy(relaydProxy)
{ }

FscBaseModeExecutor::~FscBaseModeExecutor() = default;

// Common codes are tested first, so they never reach a derived execModeCmd from here. A mode that
// wants another behaviour for a text line or a ticket end overrides printText or finishTicket,
// which the common dispatch calls virtually.
void FscBaseModeExecutor::execute(core::FrTask &task)
{
    core::FrCmd cmd = task.cmd();
    bool ok = false;
    if (isCommonCmd(cmd.code())) {
        ok = execCommonCmd(cmd);
    } else if (isModeCmd(cmd.code())) {
        ok = execModeCmd(cmd);
    } else {
        // The command's parameters stay where the result map would be: the answer is an
        // error answer, which carries no map.
        cmd.setReady(true);
        cmd.setResult(FrResult::NotInThisMode);
    }
    task.setCmd(cmd);
    // Failed does not mean unanswered: the command stored above is already marked ready and
    // carries its result code.
    task.setState(ok ? FrTaskState::Done : FrTaskState::Failed);
}

bool FscBaseModeExecutor::canExitMode()
{
    return true;
}

bool FscBaseModeExecutor::isCommonCmd(quint8 code)
{
    return commonCommands().contains(code);
}

bool FscBaseModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    return execCommonCmd(cmd);
}

// Asked before execModeCmd, so a derived class has to extend both together: a code handled there
// but not accepted here is answered with NotInThisMode.
bool FscBaseModeExecutor::isModeCmd(quint8 code) const
{
    return isCommonCmd(code);
}

bool FscBaseModeExecutor::execCommonCmd(core::FrCmd &cmd)
{
    switch (cmd.code()) {
    case FrCommand::Acknowledge:
    case FrCommand::ShiftTotals:
        return emptyAnswer(cmd);
    case FrCommand::DeviceState:
    case FrCommand::Version:
    case FrCommand::DeviceType:
        // The protocol core answers these from the value provider and its own data.
        cmd.setReady(true);
        // Unlike answer, this leaves the data map as it came in.
        cmd.setResult(0);
        return true;
    case FrCommand::StateCode:
        return stateCode(cmd);
    case FrCommand::SetTime:
        return setTime(cmd);
    case FrCommand::PrintText:
        return printText(cmd);
    case FrCommand::CashInDrawer:
        return cashInDrawer(cmd);
    case FrCommand::SetDate:
        return setDate(cmd);
    case FrCommand::FinishTicket:
        return finishTicket(cmd);
    case FrCommand::ReadRegister:
        return readRegister(cmd);
    case FrCommand::PrintLastCheck:
        return execPrintLastCheck(cmd);
    case FrCommand::SetTimeZone:
        return setTimeZone(cmd);
    case FrCommand::ReadTimeZone:
        return timeZone(cmd);
    case FrCommand::PrintDocument:
        return printDocument(cmd);
    default:
        // Only the mark and the result are set, and the parameters are left alone.
        // FscFsModeExecutor calls this dispatch first and its own handlers afterwards, and they
        // still read their parameters from the same command; clearing the map here would break
        // them.
        cmd.setReady(true);
        cmd.setResult(FrResult::NotInThisMode);
        return false;
    }
}

// The result map takes the place of the command's parameters, and the default empty map wipes
// them, so a handler has to read what it needs before it calls this.
bool FscBaseModeExecutor::answer(core::FrCmd &cmd, core::FrCmd::Result result,
                                 const QVariantMap &resultData)
{
    cmd.setReady(true);
    cmd.setResult(result);
    cmd.setResultData(resultData);
    return result == 0;
}

void FscBaseModeExecutor::resetPrintedLines()
{
    printedLinesCount = 0;
}

// The caller must pass result as 0: it is written only on failure and then tested to decide the
// return value. The groups are tried in order of paper, connection, other failures, so NoPaper
// together with CoverOpen gives NoPaper. printing is written only when none of these bits is set,
// so the caller should initialise it too.
bool FscBaseModeExecutor::checkPrinter(core::FrCmd::Result &result, bool live, bool *printing) const
{
    if (!m_printerProxy) {
        result = FrResult::NoPrinter;
        return false;
    }
    const frprint::TxtPrinterError error = live ? m_printerProxy->check() : publishedPrinterState();
    const quint32 bits = error.errorCode();
    if (bits & NO_PAPER_BITS)
        result = FrResult::NoPaper;
    else if (bits & NO_PRINTER_BITS)
        result = FrResult::NoPrinter;
    else if (bits & PRINTER_FAILURE_BITS)
        result = FrResult::PrinterFailure;
    else if (printing)
        *printing = bits & frprint::TxtPrinterError::Printing;
    if (result != 0) {
        qWarning().nospace() << "Printer not ready (" << (live ? "asked now" : "last published")
                             << "): errors 0x" << Qt::hex << bits << " " << error.errorText();
    }
    return result == 0;
}

// Returns nothing to the handlers, so a result of 0 for a print command says that the printer
// check passed, not that the document came out on paper.
void FscBaseModeExecutor::sendToPrinter(const frprint::TextPrinterDocument &doc) const
{
    if (m_printerProxy)
        m_printerProxy->print(doc);
}

bool FscBaseModeExecutor::printText(core::FrCmd &cmd)
{
    core::FrCmd::Result result = 0;
    if (checkPrinter(result, false)) {
        core::FrTypeAndModes settings;
        // Read for each line, so a changed font size or spacing applies from the next line on.
        settings.refresh();
        const QString text = cmd.data().value(QStringLiteral("text")).toString();
        frprint::DocumentBlock block;
        block.setAlignment(frprint::TextAlignLeft);
        // An empty text still sends its block, with nothing but the alignment set, and counts as a
        // line like any other.
        if (!text.isEmpty()) {
            // Font and format hold one byte per UTF-16 unit of the text: "ABC" gets three bytes of
            // the font size and three zero format bytes. The outer lists have one entry because
            // the block has one line.
            block.setFont({QByteArray(text.size(), char(settings.fontSize()))});
            block.setFormat({QByteArray(text.size(), '\0')});
            block.setLineSpacing({settings.lineSpacing()});
            block.setSpacesBefore(settings.spacesOnLeft());
            block.setText({text});
        }
        frprint::TextPrinterDocument doc;
        doc.setBlocks({block});
        sendToPrinter(doc);
    }
    // Counted also when the printer refused it: the client will still end the ticket.
    ++printedLinesCount;
    return answer(cmd, result);
}

// After two text lines the first call sends one cutting document and sets the count to 0. A second
// call in a row sends nothing and still succeeds if the printer is ready.
bool FscBaseModeExecutor::finishTicket(core::FrCmd &cmd)
{
    core::FrCmd::Result result = 0;
    if (checkPrinter(result, false) && printedLinesCount > 0) {
        frprint::TextPrinterDocument doc;
        doc.setBlocks({frprint::DocumentBlock::emptyBlock(1, frprint::TextAlignRight, 1)});
        doc.setCurrentTicketAction(frprint::TextPrinterDocument::CutTicket);
        sendToPrinter(doc);
    }
    // Zeroed also when the printer refused, so lines of a ticket that has ended cannot cause a cut
    // in the next one.
    printedLinesCount = 0;
    return answer(cmd, result);
}

bool FscBaseModeExecutor::emptyAnswer(core::FrCmd &cmd)
{
    return answer(cmd, 0);
}

bool FscBaseModeExecutor::stateCode(core::FrCmd &cmd)
{
    const FscDeviceState state = FscDeviceState::snapshot();
    // The sub-mode goes into the high nibble, the reverse of FscDeviceState::state(): mode 4 with
    // sub-mode 1 gives 0x14 here and 0x41 there. The flags are cut to one byte.
    return answer(cmd, 0,
                  {{QStringLiteral("mode"), state.subMode() << 4 | state.mode()},
                   {QStringLiteral("flags"), state.stateCodeFlags() & 0xFF}});
}

bool FscBaseModeExecutor::setTime(core::FrCmd &cmd)
{
    const QTime time = cmd.data().value(QStringLiteral("time")).toTime();
    // A missing or unreadable time converts to an invalid QTime and never reaches the system call;
    // a failure of that call gives the same WrongTime.
    const bool ok = time.isValid() && qtkit::SysUtils::setTime(time);
    return answer(cmd, ok ? 0 : FrResult::WrongTime);
}

bool FscBaseModeExecutor::cashInDrawer(core::FrCmd &cmd)
{
    return answer(cmd, 0, FscDeviceState::snapshot().fullState().cash().toMap());
}

bool FscBaseModeExecutor::setDate(core::FrCmd &cmd)
{
    const QDate date = cmd.data().value(QStringLiteral("date")).toDate();
    // A date before this program was built is a mistake; the day before the build is
    // allowed for builds made just after midnight in another time zone.
    const QDate built = qtkit::AppVersionManager::version(QCoreApplication::applicationName())
                                .buildDt()
                                .date();
    // For a program built on the 10th, the 9th passes and the 8th is refused. Without a valid
    // build date there is no lower limit, and only the validity check below remains.
    if (built.isValid() && date < built.addDays(-1))
        return answer(cmd, FrResult::WrongDate);
    const bool ok = date.isValid() && qtkit::SysUtils::setDate(date);
    return answer(cmd, ok ? 0 : FrResult::WrongDate);
}

bool FscBaseModeExecutor::readRegister(core::FrCmd &cmd)
{
    const int r = cmd.data().value(QStringLiteral("r")).toInt();
    core::FrCmd::Result error = 0;
    // The error is filled in by reference. On an error the answer carries no map, so the value is
    // used only when the error stayed 0.
    const QVariant value = FscRegisters().value(r, error);
    if (error != 0)
        return answer(cmd, error);
    return answer(cmd, 0, {{QStringLiteral("r"), r}, {QStringLiteral("val"), value}});
}

// The deadline starts before the printer check, so both waits draw on one allowance: if the check
// takes four fifths of it, one fifth is left for owed receipts. The kept receipt is loaded only
// after that wait, since loading it earlier could pick up an older check.
bool FscBaseModeExecutor::execPrintLastCheck(core::FrCmd &cmd)
{
    // The command holds up the task worker no longer than a printer check alone may.
    const QDeadlineTimer deadline(VornPrinterProxy::CHECK_TIMEOUT_MS);
    core::FrCmd::Result result = 0;
    if (!checkPrinter(result, true))
        return answer(cmd, result);
    // The last check is the one closed last: while its receipt, or one before it, is still
    // on its way, the receipt kept is an older one.
    if (!OwedReceipts::waitUntilNoneOwed(deadline)) {
        qWarning() << "Nothing printed again:" << OwedReceipts::count()
                   << "closed checks are not registered or not printed yet";
        return answer(cmd, FrResult::PreviousOperationUnfinished);
    }
    frprint::TextPrinterDocument receipt;
    if (!LastReceipt::load(receipt)) {
        qWarning() << "No receipt to print again: none has reached the print service yet";
        return answer(cmd, FrResult::NoSuchCheck);
    }
    // The pointer is used without a test because checkPrinter has already failed for a null proxy.
    m_printerProxy->printAgain(core::PrintDocumentFormatter().markedAsCopy(receipt));
    return answer(cmd, 0);
}

bool FscBaseModeExecutor::setTimeZone(core::FrCmd &cmd)
{
    const QVariantMap data = cmd.data();
    const uint hours = data.value(QStringLiteral("h")).toUInt();
    // Only the low byte of the sign counts, and any value but 0 means west: h 5 with sign 1 sets
    // -5.
    const bool west = quint8(data.value(QStringLiteral("sign")).toUInt()) != 0;
    // The limit is tested first, so h 13 is refused without touching the system's zone.
    const bool ok = hours <= MAX_TIME_ZONE_HOURS
                    && qtkit::SysUtils::setTimeZone(west ? -int(hours) : int(hours));
    return answer(cmd, ok ? 0 : FrResult::WrongTime);
}

bool FscBaseModeExecutor::timeZone(core::FrCmd &cmd)
{
    int hours = 0;
    if (!qtkit::SysUtils::getTimeZone(hours))
        return answer(cmd, FrResult::WrongTime);
    // The answer has no separate sign entry, unlike the parameters that setTimeZone reads.
    return answer(cmd, 0, {{QStringLiteral("h"), hours}});
}

bool FscBaseModeExecutor::printDocument(core::FrCmd &cmd)
{
    core::FrCmd::Result result = 0;
    if (checkPrinter(result, true)) {
        // A missing level of the nested maps gives an empty list, not an error; the document is
        // then sent without blocks but still with the cut.
        const QVariantList lines = cmd.data()
                                           .value(QStringLiteral("document"))
                                           .toMap()
                                           .value(QStringLiteral("data"))
                                           .toMap()
                                           .value(QStringLiteral("lines"))
                                           .toList();
        core::PrintDocumentFormatter formatter;
        QList<frprint::DocumentBlock> blocks;
        QStringList pending;
        // Gathers neighbouring text lines into one block. Two texts, a map and one more text
        // become a block of two lines, a barcode and a block of one line. The empty test avoids
        // blank blocks when a barcode comes first or follows another.
        const auto flushText = [&] {
            if (pending.isEmpty())
                return;
            blocks << formatter.prpareSimpleBlock(pending, frprint::TextAlignLeft, 1, 1, 7);
            pending.clear();
        };
        for (const QVariant &line : lines) {
            if (line.type() != QVariant::Map) {
                pending << line.toString();
                continue;
            }
            // The waiting text has to go out before the barcode, or it would be printed below it.
            flushText();
            const QVariantMap item = line.toMap();
            blocks << formatter.addBarcode(
                    fiscal::PropertyTag(quint16(item.value(QStringLiteral("tag")).toUInt())),
                    item.value(QStringLiteral("value")).toString());
        }
        // Text after the last barcode has nothing else to push it out.
        flushText();
        frprint::TextPrinterDocument doc;
        doc.setBlocks(blocks);
        doc.setCurrentTicketAction(frprint::TextPrinterDocument::CutTicket);
        sendToPrinter(doc);
    }
    // This document cuts its own ticket, so a ticket end that follows directly must not cut again.
    printedLinesCount = 0;
    return answer(cmd, result);
}
