/*
 * Drains the task buffer on one single-shot timer and returns each result to the buffer. A run
 * starts from the timer or from taskQueued(), handles the tasks that were waiting at its start,
 * then arms the timer again. Mode changes are answered here through FscModeSwitch, and other tasks
 * go to an executor made for the current mode. Both proxies exist from doStart() to doStop(), and
 * their signals are passed on as the worker's own.
 */
#include "fsclientworker.h"

#include "frtasks/fscbasemodeexecutor.h"
#include "frtasks/fscdevicestate.h"
#include "frtasks/fscmodeswitch.h"
#include "frtasks/fscregmodeexecutor.h"
#include "kovartimings.h"
#include "vornprinterproxy.h"
#include "vornrelaydproxy.h"

#include "vorncore/frpasswords.h"
#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"

#include <QTimer>

namespace {

// Marks the command ready on failure as well as on success, so a refused mode change is still
// answered. The command is taken out as a value and has to be set back into the task for the
// changes to count.
void answerModeChange(core::FrTask &task, core::FrCmd::Result result)
{
    core::FrCmd cmd = task.cmd();
    cmd.setReady(true);
    cmd.setResult(result);
    task.setCmd(cmd);
    task.setState(result == 0 ? FrTaskState::Done : FrTaskState::Failed);
}

} // namespace

FSClientWorker::FSClientWorker() = default;

FSClientWorker::~FSClientWorker()
{
    doStop();
}

bool FSClientWorker::doStart()
{
    // Clears what an earlier start left behind, so a second start doesn't leave two timers and two
    // pairs of proxies at work.
    doStop();

    m_timer = new QTimer(this);
    // Single shot: execCmd() arms the timer again at its end, so the interval counts from the end
    // of a run and can differ each time.
    m_timer->setSingleShot(true);
    m_timer->setInterval(KovarTimings::current().idlePollMs);
    connect(m_timer, &QTimer::timeout, this, &FSClientWorker::execCmd);

    m_printerProxy = new VornPrinterProxy(this);
    connect(m_printerProxy, &VornPrinterProxy::sendDoc, this, &FSClientWorker::sendDoc);
    connect(m_printerProxy, &VornPrinterProxy::sendCommand, this, &FSClientWorker::sendCommand);
    connect(m_printerProxy, &VornPrinterProxy::test, this, &FSClientWorker::testPrinter);

    m_relaydProxy = new VornRelaydProxy(this);
    connect(m_relaydProxy, &VornRelaydProxy::publisObject, this, &FSClientWorker::publisObject);
    connect(m_relaydProxy, &VornRelaydProxy::registreCheck, this, &FSClientWorker::registreCheck);

    m_timer->start();
    return true;
}

bool FSClientWorker::doStop()
{
    // Signals are blocked first: nothing may leave a worker that is going away.
    if (m_printerProxy) {
        m_printerProxy->blockSignals(true);
        delete m_printerProxy;
        m_printerProxy = nullptr;
    }
    if (m_timer) {
        m_timer->blockSignals(true);
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    if (m_relaydProxy) {
        m_relaydProxy->blockSignals(true);
        delete m_relaydProxy;
        m_relaydProxy = nullptr;
    }
    return true;
}

void FSClientWorker::taskQueued()
{
    // A word that comes after the stop finds nothing to run.
    if (m_timer)
        execCmd();
}

void FSClientWorker::execCmd()
{
    // The call may come from taskQueued() while a poll is still pending; that poll is dropped and
    // a new one set below.
    m_timer->stop();
    // The tasks that wait now, not those that keep coming meanwhile: the worker's own
    // events (its stop among them) come between two runs.
    const int waiting = m_buffer.waitingCount();
    // Counts against the number taken above: with 3 tasks waiting and 2 more arriving during the
    // run, 3 are executed and the other 2 wait for the next run.
    int done = 0;
    core::FrTask task;
    while (done < waiting && m_buffer.getHeadTask(task)) {
        execute(task);
        // The result goes into the buffer before taskProcessed is emitted, so whoever reacts to
        // the signal finds it there.
        m_buffer.setResult(task);
        Q_EMIT taskProcessed(task.id());
        ++done;
    }
    // A client in the middle of a check sends its next command soon.
    const KovarTimings timings = KovarTimings::current();
    m_timer->start(done > 0 || FscRegModeExecutor::isCheckOpened() ? timings.busyPollMs
                                                                   : timings.idlePollMs);
}

void FSClientWorker::execute(core::FrTask &task)
{
    const quint8 code = task.cmd().code();
    if (code != FrCommand::ExitMode && code != FrCommand::EnterMode) {
        // Made anew for each task, because the task before it may have changed the mode that
        // decides which executor is needed.
        const QSharedPointer<FscBaseModeExecutor> executor
                = FscModeSwitch::createExecutor(m_printerProxy, m_relaydProxy);
        executor->setCashier(m_cashier);
        executor->execute(task);
        return;
    }
    // Read before the switch, which replaces it. Entering the programming mode again from itself
    // leaves both readings equal, so nothing is announced.
    const int modeBefore = FscDeviceState::snapshot().mode();
    answerModeChange(task, code == FrCommand::ExitMode ? exitMode() : enterMode(task.cmd()));
    // Whichever command left it: a client may leave with 0x56 to mode 0 as well.
    if (modeBefore == FrMode::Programming
        && FscDeviceState::snapshot().mode() != FrMode::Programming)
        programmingModeLeft();
}

core::FrCmd::Result FSClientWorker::exitMode()
{
    return FscModeSwitch::exitMode(m_printerProxy, m_relaydProxy);
}

core::FrCmd::Result FSClientWorker::enterMode(const core::FrCmd &cmd)
{
    const QVariantMap data = cmd.data();
    // A command without a mode field gives an invalid variant and so mode 0.
    const quint8 mode = quint8(data.value(QStringLiteral("mode")).toUInt());
    const quint32 password = data.value(QStringLiteral("password")).toUInt();
    return FscModeSwitch::setMode(m_cashier, mode, password, m_printerProxy, m_relaydProxy);
}

void FSClientWorker::programmingModeLeft()
{
    Q_EMIT checkPrinterSettings();
    core::FrPasswords passwords;
    if (passwords.isChanged()) {
        // Cleared before the signal, so leaving the programming mode again without new password
        // changes doesn't announce the cashiers twice.
        passwords.setIsChanged(false);
        Q_EMIT cashiersChanged();
    }
}
