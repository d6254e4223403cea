/*
 * Picks a page's own results out of the answers the controller sends to every listener, and drives
 * the register into a target mode. A task id enters one of two wait sets when its command is sent
 * and leaves it with the answer, error or link failure. A mode change is a loop of slots: buffer
 * cleared, state read, one exit or enter command, a pause, state read again. The wait timer
 * restarts that loop from the top. Prompts run nested event loops, so state and timers are settled
 * before one opens.
 */
#include "ui/waitcommandwidget.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frstate.h"
#include "settings/frportsettings.h"
#include "ui/linkfailuretext.h"
#include "ui/uiprompts.h"
#include "ventrixtimings.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QTextCodec>

#include <utility>

namespace {

constexpr char StateMarker = 'D';
// The mode byte is the 18th byte of a state answer.
constexpr int StateModeByteSize = 18;
// Reported to frModeChanged when an error answer is too short to carry a code, and when everything
// was stopped by force.
constexpr quint8 NoResultCode = 255;

} // namespace

WaitCommandWidget::WaitCommandWidget(QWidget *parent)
    : QWidget(parent)
    , m_waitTids {{},
                  &WaitCommandWidget::frCommandTidAnswerHandler,
                  &WaitCommandWidget::frCommandTidErrorHandler}
    , m_pWaitTids {{},
                   &WaitCommandWidget::p_FrCommandTidAnswerHandler,
                   &WaitCommandWidget::p_FrCommandTidErrorHandler}
{
    QTextCodec *codec = QTextCodec::codecForName("CP866");
    m_cp866Decoder.reset(codec->makeDecoder());
    m_cp866Encoder.reset(codec->makeEncoder());

    FrCommandsController *controller = commandsController();
    // These connections last as long as the widget, unlike those for answers and errors. A buffer
    // clear requested by another page arrives here too, so the slots check what this page has
    // pending before they act.
    connect(controller, &FrCommandsController::clearBufferComplete, this,
            &WaitCommandWidget::p_FrClearBufferHandler);
    connect(controller, &FrCommandsController::needForceStopAll, this,
            &WaitCommandWidget::p_forceStopAllHandler);
    connect(controller, &FrCommandsController::linkFailed, this,
            &WaitCommandWidget::p_linkFailedHandler);
    connect(&m_waitStateTimer, &QTimer::timeout, this, &WaitCommandWidget::p_waitStateTimout);
}

// Defined here, where the codec classes are complete: the header only declares them, and
// unique_ptr needs the full type to delete its object.
WaitCommandWidget::~WaitCommandWidget() = default;

FrCfgRoot *WaitCommandWidget::root()
{
    return RootSingleton<FrCfgRoot>::instance();
}

FrCommandsController *WaitCommandWidget::commandsController()
{
    return root()->commandsController();
}

void WaitCommandWidget::addWaitTid(quint8 tid, quint8 cmdCode)
{
    addWait(m_waitTids, tid, cmdCode);
}

void WaitCommandWidget::addWaitTid(CommandSendInfo info)
{
    addWaitTid(info.tid(), info.code());
}

void WaitCommandWidget::frCommandErrorHandler(quint8, quint8, QByteArray) { }

void WaitCommandWidget::frForceStopAllHandler() { }

void WaitCommandWidget::frLinkFailedHandler() { }

// Connects on the first wait only, since a second connection would deliver each result twice. An
// id already present is replaced, so its result is reported under the newer command code.
void WaitCommandWidget::addWait(Waits &waits, quint8 tid, quint8 cmdCode)
{
    if (waits.tids.isEmpty())
        connectWaits(waits, true);
    if (waits.tids.remove(tid) > 0)
        qDebug() << "WARNING"
                 << "WAIT TID ALREADY EXISTS" << tid;
    waits.tids.insert(tid, cmdCode);
}

// With ids 5 and 7 waiting, taking 5 keeps the connection and taking 7 ends it. An id not in this
// set changes nothing.
std::optional<quint8> WaitCommandWidget::takeWait(Waits &waits, quint8 tid)
{
    if (!waits.tids.contains(tid))
        return std::nullopt;
    const quint8 cmdCode = waits.tids.take(tid);
    if (waits.tids.isEmpty())
        connectWaits(waits, false);
    return cmdCode;
}

void WaitCommandWidget::clearWaits(Waits &waits)
{
    waits.tids.clear();
    connectWaits(waits, false);
}

// Disconnects by the set's own slots, so that emptying one set leaves the other listening.
void WaitCommandWidget::connectWaits(const Waits &waits, bool connected)
{
    FrCommandsController *controller = commandsController();
    if (connected) {
        connect(controller, &FrCommandsController::assyncAnswer, this, waits.answerSlot);
        connect(controller, &FrCommandsController::assyncError, this, waits.errorSlot);
    } else {
        disconnect(controller, &FrCommandsController::assyncAnswer, this, waits.answerSlot);
        disconnect(controller, &FrCommandsController::assyncError, this, waits.errorSlot);
    }
}

// An id missing from the page's set belongs to a mode change or to another page and is passed
// over.
void WaitCommandWidget::frCommandTidAnswerHandler(quint8 tid, QByteArray ba)
{
    if (const std::optional<quint8> cmdCode = takeWait(m_waitTids, tid))
        frCommandAnswerHandler(*cmdCode, tid, ba);
}

void WaitCommandWidget::frCommandTidErrorHandler(quint8 tid, QByteArray ba)
{
    if (const std::optional<quint8> cmdCode = takeWait(m_waitTids, tid))
        frCommandErrorHandler(*cmdCode, tid, ba);
}

// The question blocks in a nested event loop. True after a Yes means only that connecting has
// begun, so callers queue a buffer clear and continue from its completion.
bool WaitCommandWidget::linkOffered()
{
    FrCommandsController *controller = commandsController();
    if (controller->isConnected())
        return true;
    const FrPortSettings settings;
    QString question = QStringLiteral("В настоящее время соединение с ККТ не установлено. "
                                      "Установить связь с %1:%2?")
                               .arg(settings.tcpAddress())
                               .arg(settings.tcpPort());
    // Why the last try failed, on a line of its own below the question.
    const QString reason = LinkFailureText::text(controller->lastFailure());
    if (!reason.isEmpty())
        question += QLatin1Char('\n') + reason;
    FrCfgRoot *cfgRoot = root();
    if (cfgRoot->prompts().question(this, QStringLiteral("Внмиание"), question) != QMessageBox::Yes)
        return false;
    // The controller stays started when its link goes down under it (the register ended,
    // or did not take the connection): a start alone would keep that dead link. As the
    // connect button does, the link is built anew.
    cfgRoot->stopCommandsController();
    cfgRoot->startCommandsController();
    return true;
}

void WaitCommandWidget::changeFrMode(quint8 mode)
{
    if (!linkOffered()) {
        // A No is final, also when the question came back at a restart: the change ends
        // here, so that no later buffer clear (the link coming up for another page)
        // resumes it and runs the page's action after all.
        m_waitStateTimer.stop();
        m_modeChangeState = Idle;
        if (!m_pWaitTids.tids.isEmpty())
            clearWaits(m_pWaitTids);
        qDebug() << "FR_MODE_CHANGE_DECLINED" << mode;
        root()->closeWaitWidget();
        return;
    }
    // Set before the clear is sent, because p_FrClearBufferHandler asks for the state only while a
    // change is running. A call during a running change replaces the target and restarts the
    // timer.
    m_modeChangeState = Running;
    m_targetMode = mode;
    commandsController()->sendClearBufferCommand();
    m_waitStateTimer.start(VentrixTimings::current().modeRestartMs);
}

void WaitCommandWidget::withLink(std::function<void()> command)
{
    if (commandsController()->isConnected()) {
        command();
        return;
    }
    if (!linkOffered()) {
        root()->closeWaitWidget();
        return;
    }
    // The main window clears the buffer of a link that comes up, which would drop a command
    // sent before: it goes once a clear sent after that has been answered.
    m_linkedCommand = std::move(command);
    commandsController()->sendClearBufferCommand();
}

void WaitCommandWidget::p_FrClearBufferHandler()
{
    // The member is emptied before the command runs, so a command that calls withLink again can
    // store its successor without losing it.
    if (m_linkedCommand)
        std::exchange(m_linkedCommand, nullptr)();
    if (m_modeChangeState == Running)
        p_sendFrStateRequest();
}

void WaitCommandWidget::p_sendFrStateRequest()
{
    addWait(m_pWaitTids, commandsController()->sendGetFrStateCommand(false),
            FrCommand::DeviceState);
}

void WaitCommandWidget::p_FrCommandTidAnswerHandler(quint8 tid, QByteArray ba)
{
    // The wait is taken even when no change is running: a delayed state request may still go out
    // after the end, and its answer is dropped here.
    const std::optional<quint8> cmdCode = takeWait(m_pWaitTids, tid);
    if (cmdCode && m_modeChangeState == Running)
        p_frCommandAnswerHandler(*cmdCode, tid, ba);
}

void WaitCommandWidget::p_frCommandAnswerHandler(quint8 cmdCode, quint8, const QByteArray &ba)
{
    FrCommandsController *controller = commandsController();
    switch (cmdCode) {
    case FrCommand::DeviceState: {
        // An answer that is no state would read as the select mode; the restart asks again.
        if (ba.size() < StateModeByteSize || ba.at(0) != StateMarker) {
            qWarning() << "MODE_CHANGE_BAD_STATE_ANSWER" << ba.toHex();
            return;
        }
        const FrState state(ba);
        // For target 3 with the register in mode 1, the nonzero mode byte leads to an exit; the
        // next state shows 0, so mode 3 is entered; the state after that matches and ends the
        // change.
        if (state.mode() == m_targetMode) {
            m_waitStateTimer.stop();
            frModeChanged(m_targetMode, false, 0);
        } else if (state.modeByte() != 0) {
            addWait(m_pWaitTids, controller->sendModeExitCommand(), FrCommand::ExitMode);
        } else {
            addWait(m_pWaitTids, controller->sendSetModeCommand(m_targetMode),
                    FrCommand::EnterMode);
        }
        break;
    }
    case FrCommand::ExitMode:
    case FrCommand::EnterMode:
        // The answer to an exit or enter command is not taken as proof of the new mode; only a
        // fresh state read decides.
        QTimer::singleShot(VentrixTimings::current().stateRereadMs, this,
                           &WaitCommandWidget::p_sendFrStateRequest);
        break;
    default:
        break;
    }
}

void WaitCommandWidget::p_FrCommandTidErrorHandler(quint8 tid, QByteArray ba)
{
    if (!takeWait(m_pWaitTids, tid) || m_modeChangeState != Running)
        return;
    if (!m_pWaitTids.tids.isEmpty())
        clearWaits(m_pWaitTids);

    if (ba.size() < 2) {
        frModeChanged(m_targetMode, true, NoResultCode);
        return;
    }
    // Through quint8 a byte of 0x9A reads as 154, whatever the sign of char.
    const quint8 code = quint8(ba.at(1));
    if (ba.at(0) == FrResult::ResultMarker && code != 0) {
        // Stopped before the warning opens, or a restart could fire inside its event loop.
        m_waitStateTimer.stop();
        root()->prompts().warning(this, QStringLiteral("Внимание"),
                                  QStringLiteral("При смене режима произошла ошибка. ")
                                          + frErrorText(code));
    }
    frModeChanged(m_targetMode, true, code);
}

void WaitCommandWidget::frModeChanged(quint8 mode, bool error, quint8 code)
{
    // Idle comes first, which is why overrides call the base before anything else: a new change
    // started earlier would be ended here.
    m_modeChangeState = Idle;
    if (!m_pWaitTids.tids.isEmpty())
        clearWaits(m_pWaitTids);
    qDebug() << "FR_MODE_CHANGE_RESULT" << mode << (error ? "true" : "false") << code;
}

void WaitCommandWidget::p_waitStateTimout()
{
    // The timer repeats, so it is stopped before changeFrMode may wait on a question.
    m_waitStateTimer.stop();
    qDebug() << "WAIT_STATE_TIMEOUT";
    changeFrMode(m_targetMode);
}

void WaitCommandWidget::p_linkFailedHandler(LinkFailure failure, QList<quint8> lostTasks)
{
    bool waited = false;
    // takeWait stands left of the || so that it runs for every lost id; the other way round, the
    // ids after the first hit would stay in the set.
    for (quint8 tid : qAsConst(lostTasks))
        waited = takeWait(m_waitTids, tid).has_value() || waited;
    // Noted before the command is dropped, so that the user still gets the warning below though no
    // task of this page was lost.
    const bool linking = bool(m_linkedCommand);
    m_linkedCommand = nullptr;
    if (waited)
        frLinkFailedHandler();
    if (m_modeChangeState == Running) {
        // Starts over at once rather than at its restart: without a link it asks to connect
        // again, naming the reason, and the user may say No.
        if (!m_pWaitTids.tids.isEmpty())
            clearWaits(m_pWaitTids);
        qDebug() << "FR_MODE_CHANGE_LINK_FAILED" << m_targetMode;
        // Fires from the event loop once this slot has returned, so the question does not open
        // inside the controller's signal.
        m_waitStateTimer.start(0);
        return;
    }
    // The signal reaches every page; one that waited for nothing stays silent.
    if (!waited && !linking)
        return;
    // Closed first, since the warning blocks until it is answered.
    root()->closeWaitWidget();
    root()->prompts().warning(this, QStringLiteral("Внимание"), LinkFailureText::text(failure));
}

void WaitCommandWidget::p_forceStopAllHandler()
{
    frForceStopAllHandler();
    if (m_modeChangeState == Running) {
        m_waitStateTimer.stop();
        frModeChanged(m_targetMode, true, NoResultCode);
    }
}
