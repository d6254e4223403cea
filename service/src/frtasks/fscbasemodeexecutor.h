#pragma once

#include "vornframe/frcmd.h"
#include "zunderclient/cashier.h"

#include <QSet>

class VornPrinterProxy;
class VornRelaydProxy;

namespace core {
class FrTask;
}
namespace frprint {
class TextPrinterDocument;
}

// Runs one protocol task as the emulated register in the current mode. The select mode
// and mode numbers without an executor of their own are served by this class; each other
// mode derives from it, adds the codes of its own and keeps the common commands, which
// every mode accepts.
//
// An executor lives for one task, in the task worker's thread: the task worker makes one
// through FscModeSwitch::createExecutor, gives it the current cashier and calls execute.
// What must outlast a task lives in process-wide values (the device state, the open check,
// the count of printed lines).
//
// Every handler answers the command it is given (ready mark, one-byte result, result map)
// and returns true exactly when it succeeded.
class FscBaseModeExecutor
{
public:
    FscBaseModeExecutor(VornPrinterProxy *printerProxy, VornRelaydProxy *relaydProxy);
    virtual ~FscBaseModeExecutor();

    // Runs the task's command and stores the answered command and the task state
    // (done when the handler succeeded, failed otherwise) back into the task.
    void execute(core::FrTask &task);

    // Asked before the mode is left; the base always agrees.
    virtual bool canExitMode();

    void setCashier(const core::Cashier &cashier) { m_cashier = cashier; }
    core::Cashier cashier() const { return m_cashier; }

    static bool isCommonCmd(quint8 code);

protected:
    // Commands of the current mode. The base knows no code beyond the common ones and
    // refuses the rest; a derived class handles its own codes and passes the others here.
    virtual bool execModeCmd(core::FrCmd &cmd);
    // Whether the current mode takes the code at all.
    virtual bool isModeCmd(quint8 code) const;
    // 0x75 and 0x4C: a ticket end and a text line outside a check.
    virtual bool finishTicket(core::FrCmd &cmd);
    virtual bool printText(core::FrCmd &cmd);

    bool execCommonCmd(core::FrCmd &cmd);

    // Whether the printer can print now. A live check asks the print service and waits
    // for it; otherwise the printer state that the print service last published is used.
    // result is set only on failure. printing, when given, tells whether the printer is
    // still busy with a document.
    bool checkPrinter(core::FrCmd::Result &result, bool live, bool *printing = nullptr) const;

    VornPrinterProxy *printerProxy() const { return m_printerProxy; }
    VornRelaydProxy *relaydProxy() const { return m_relaydProxy; }

    // Marks the command answered with the result and the result map; true for result 0.
    static bool answer(core::FrCmd &cmd, core::FrCmd::Result result,
                       const QVariantMap &resultData = QVariantMap());

    // Text lines printed outside a check since the last ticket end: a ticket end with no
    // line before it is not sent to the printer.
    static void resetPrintedLines();

private:
    bool emptyAnswer(core::FrCmd &cmd);
    bool stateCode(core::FrCmd &cmd);
    bool setTime(core::FrCmd &cmd);
    bool cashInDrawer(core::FrCmd &cmd);
    bool setDate(core::FrCmd &cmd);
    bool readRegister(core::FrCmd &cmd);
    bool execPrintLastCheck(core::FrCmd &cmd);
    bool setTimeZone(core::FrCmd &cmd);
    bool timeZone(core::FrCmd &cmd);
    bool printDocument(core::FrCmd &cmd);

    // Hands the document to the print service, when there is a way to it.
    void sendToPrinter(const frprint::TextPrinterDocument &doc) const;

    VornPrinterProxy *m_printerProxy;
    VornRelaydProxy *m_relaydProxy;
    core::Cashier m_cashier;
};
