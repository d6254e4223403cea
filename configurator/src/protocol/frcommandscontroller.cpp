/*
 * Runs a queue of register tasks over one link at a time. A command gets a task id and a frame id,
 * is wrapped into an add request and waits in m_sendBuffer, where only the head is being worked
 * on. The head is resent until its frame is answered, then its result is asked for at intervals
 * unless it arrives by itself. deliver() hands the result out, and removeBufferItem() acknowledges
 * it and starts the next task. The queue has no lock and belongs to the controller's thread;
 * frames reach the worker through signals.
 */
#include "protocol/frcommandscontroller.h"

#include "protocol/franswerbacklog.h"
#include "protocol/frcommandencoder.h"
#include "protocol/frcommandparams.h"
#include "protocol/hostrs232worker.h"
#include "protocol/hosttcpworker.h"
#include "protocol/protocoltimings.h"
#include "settings/frportsettings.h"

#include "vornframe/frprotocol.h"
#include "vornframe/frwire.h"

#include "qtkit/loggermanager.h"
#include "qtkit/softassert.h"

#include <QThread>

namespace {

// The flags of every add request.
constexpr quint8 AddFlags = 0x02;

QString hex(int value)
{
    return QString::number(value, 16);
}

} // namespace

FrCommandsController::FrCommandsController(QObject *parent)
    : qtkit::AbstractWorkerController(parent)
{
    connect(&m_waitAnswerTimer, &QTimer::timeout, this,
            &FrCommandsController::waitSendAnserTimoutHandler);
    connect(&m_reqTimer, &QTimer::timeout, this, &FrCommandsController::doSendReq);
    // The other two timers are left repeating; this one fires once, because its handler gives up
    // the link.
    m_noAnswerTimer.setSingleShot(true);
    connect(&m_noAnswerTimer, &QTimer::timeout, this, &FrCommandsController::noAnswerTimeout);
}

FrCommandsController::~FrCommandsController()
{
    // Stopped here because a virtual call made from the base destructor would no longer reach this
    // class.
    stop();
}

// Wraps a handler so that it acts only while its link is the current one. Signals of a stopped
// worker can still be waiting in the event loop: those of link 3 are dropped once m_linkNumber has
// become 4.
template<typename... Args>
auto FrCommandsController::fromLink(quint32 link, void (FrCommandsController::*handler)(Args...))
{
    return [this, link, handler](Args... args) {
        if (link == m_linkNumber)
            (this->*handler)(args...);
    };
}

bool FrCommandsController::doStart()
{
    const ProtocolTimings timings = ProtocolTimings::current();
    m_addAnswerTimeoutMs = timings.addAnswerTimeoutMs;
    m_resultRequestIntervalMs = timings.resultRequestIntervalMs;
    m_linkStopWaitMs = timings.linkStopWaitMs;
    m_noAnswerMs = timings.noAnswerMs;
    m_lastFailure = LinkFailure();
    FrHostWorker *worker = createHostWorker();
    m_worker = worker;
    m_linkPlace = worker->place();
    const quint32 link = ++m_linkNumber;
    // A new count for each link: frames of an earlier link that fromLink() drops are never
    // released, and on a shared count they would use up the bound for good.
    m_backlog = std::make_shared<FrAnswerBacklog>();
    worker->setBacklog(m_backlog);
    // Queued, so the emit returns at once and the frame is sent from the worker's own thread.
    connect(this, &FrCommandsController::needSendCommand, worker, &FrHostWorker::sendCommand,
            Qt::QueuedConnection);
    connect(worker, &FrHostWorker::connectState, this,
            fromLink(link, &FrCommandsController::connectStateHandler));
    connect(worker, &FrHostWorker::overloaded, this,
            fromLink(link, &FrCommandsController::linkOverloadHandler));
    connect(worker, &FrHostWorker::answerReceived, this,
            fromLink(link, &FrCommandsController::answerReceiveHandler));
    connect(worker, &FrHostWorker::linkFailed, this,
            fromLink(link, &FrCommandsController::linkFailHandler));
    addWorkerToThread(worker)->start(QThread::InheritPriority);
    // What was queued before goes out on this link, and its bound runs from now.
    if (awaitsAnswer())
        awaitAnswer();
    return true;
}

// Ends the current link but keeps the queue. The resend and result timers are not stopped either:
// what they emit without a worker is lost, but they repeat, so the head reaches the next link
// after doStart() has connected it.
bool FrCommandsController::doStop()
{
    // Raised first, so that from here on whatever the old link still reports is ignored by
    // fromLink().
    ++m_linkNumber;
    if (m_worker)
        disconnect(this, &FrCommandsController::needSendCommand, m_worker,
                   &FrHostWorker::sendCommand);
    m_worker = nullptr;
    m_noAnswerTimer.stop();
    // Clears the stored failure, so a caller that wants to record one must do it after stopping.
    m_lastFailure = LinkFailure();
    // Nothing answers a clear that went to this link any more; the queue goes to the next.
    m_clearBufferFrameId = 0;
    // The link's own report of its end is not taken any more.
    if (m_connected)
        connectStateHandler(false);
    return true;
}

int FrCommandsController::workerStopWaitMs() const
{
    return m_linkStopWaitMs;
}

FrHostWorker *FrCommandsController::createHostWorker()
{
    // The settings are read at each start, so a change between TCP and serial takes effect with
    // the next link.
    if (FrPortSettings().tcpUse())
        return new HostTcpWorker;
    return createSerialWorker();
}

FrHostWorker *FrCommandsController::createSerialWorker()
{
    auto *worker = new HostRs232Worker;
    // Each opening of the serial port queues a device type request, behind whatever the queue
    // still holds.
    connect(worker, &HostRs232Worker::portOpened, this,
            &FrCommandsController::sendGetFrDeviceTypeCommand);
    return worker;
}

// Frame ids run from 1 to LastId and then start again at 1. Zero is left out because
// m_clearBufferFrameId uses it for no clear under way.
quint8 FrCommandsController::nextFrameId()
{
    if (++m_frameIdCounter > LastId || m_frameIdCounter == 0)
        m_frameIdCounter = 1;
    // A clear still unanswered when its frame id comes round again never will be: the
    // answer to the new frame is not its.
    if (m_frameIdCounter == m_clearBufferFrameId)
        m_clearBufferFrameId = 0;
    return m_frameIdCounter;
}

quint8 FrCommandsController::nextTaskId()
{
    if (++m_tidCounter > LastId || m_tidCounter == 0)
        m_tidCounter = 1;
    // A state request whose result came by a result request, or that a clear dropped,
    // stays in the lists: its id, taken again now, must not send the new command's result
    // the way of a state.
    m_globalStateTids.removeAll(m_tidCounter);
    m_autoAnswerTids.removeAll(m_tidCounter);
    return m_tidCounter;
}

// Returns the task id even when the parameters are refused; the refusal then arrives under that id
// through assyncError.
quint8 FrCommandsController::queueCommand(quint8 code, const FrCommandParams &params)
{
    const quint8 tid = nextTaskId();
    queueTask(tid, nextFrameId(), code, params);
    return tid;
}

void FrCommandsController::queueTask(quint8 tid, quint8 frameId, quint8 code,
                                     const FrCommandParams &params)
{
    // The queue and its timers are used without a lock, so a call from another thread is turned
    // away.
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    if (params.isRefused()) {
        refuse(tid, params.errorCode());
        return;
    }
    // Six bytes come before the parameters: request kind, flags, task id, two zero bytes and
    // command code. The 103 parameter bytes of a position thus make a frame of 109.
    QByteArray data;
    data.reserve(6 + params.data().size());
    data.append(char(FrTaskRequest::Add)).append(char(AddFlags)).append(char(tid));
    data.append(2, '\0').append(char(code)).append(params.data());
    // A frame that no register can take would be resent for ever.
    if (data.size() > FrWire::MaxDataSize) {
        // Refused before it enters the queue, where it would hold up the tasks behind it.
        refuse(tid, FrResult::WrongLength);
        return;
    }
    addSendBufferCommand(SendBufferCommand(frameId, tid, data));
}

CommandSendInfo FrCommandsController::queueInfo(quint8 code, const FrCommandParams &params)
{
    return CommandSendInfo(queueCommand(code, params), code);
}

void FrCommandsController::refuse(quint8 tid, quint8 errorCode)
{
    qWarning() << "COMMAND_REFUSED TID=" << hex(tid) << "CODE=" << hex(errorCode);
    // After the operation has returned, so that the caller knows the task id by then.
    QMetaObject::invokeMethod(
            this,
            [this, tid, errorCode] {
                // Built like an error from the register, with marker, code and a further byte, so
                // that both kinds reach the receivers in one form.
                Q_EMIT assyncError(tid,
                                   QByteArray(1, FrResult::ResultMarker) + char(errorCode) + '\0');
            },
            Qt::QueuedConnection);
}

void FrCommandsController::addSendBufferCommand(SendBufferCommand cmd)
{
    m_sendBuffer.append(cmd);
    // Only a task that finds the queue empty is sent at once; a later one waits until
    // removeBufferItem() gets to it. As the head stays in the queue while its result is handed
    // out, a command queued by a receiver normally waits for the acknowledgement too.
    if (m_sendBuffer.size() == 1)
        processSendBuffer();
}

void FrCommandsController::processSendBuffer()
{
    // The result requests of the previous head must not run on for a task the register has not
    // accepted yet.
    m_reqTimer.stop();
    if (m_sendBuffer.isEmpty())
        return;
    SendBufferCommand &head = m_sendBuffer.first();
    qDebug() << "SEND_COMMAND ID=" << hex(head.frameId()) << " TID=" << hex(head.tid());
    head.setSent(true);
    // Started even when no link runs: the emit below is then lost, and the repeated timeout sends
    // the head again.
    m_waitAnswerTimer.start(m_addAnswerTimeoutMs);
    Q_EMIT needSendCommand(head.frameId(), head.data());
    awaitAnswer();
}

void FrCommandsController::waitSendAnserTimoutHandler()
{
    if (m_sendBuffer.isEmpty()) {
        stopTimers();
        return;
    }
    m_waitAnswerTimer.start(m_addAnswerTimeoutMs);
    SendBufferCommand &head = m_sendBuffer.first();
    head.setResent(true);
    qDebug() << "NO_BUFFER_ANSWER"
             << "TID=" << hex(head.tid()) << "TRY_RESEND_COMMAND";
    // The same frame id and task id are used again, so a late answer to the first copy still
    // counts. This repeats until the frame is answered, the queue changes or the no-answer time
    // runs out.
    Q_EMIT needSendCommand(head.frameId(), head.data());
}

void FrCommandsController::answerReceiveHandler(quint8 id, QByteArray ba)
{
    // Comes before every early return, so that each frame taken here leaves the backlog count,
    // including those that match nothing below.
    m_backlog->release(ba.size());
    if (LoggerManager::isDebugEnabled())
        qDebug() << "<< ANSWER_RECEIVED________________ID=" << hex(id) << logbinary(ba);
    // Checked ahead of the queue, because a clear is no task: it has a frame id but no task id and
    // no place in m_sendBuffer.
    if (m_clearBufferFrameId != 0 && id == m_clearBufferFrameId) {
        m_clearBufferFrameId = 0;
        answered();
        Q_EMIT clearBufferComplete();
        return;
    }
    if (id == FrWire::AsyncFrameId) {
        asyncAnswerReceived(ba);
        return;
    }
    // The map holds the latest result request of a task, so an answer to an earlier request finds
    // no match and is dropped.
    for (auto it = m_reqFrameIds.cbegin(); it != m_reqFrameIds.cend(); ++it) {
        if (it.value() == id) {
            requestAnswerReceived(it.key(), ba);
            return;
        }
    }
    if (!m_sendBuffer.isEmpty() && id == m_sendBuffer.first().frameId()) {
        SendBufferCommand &head = m_sendBuffer.first();
        qDebug() << "BUFFER_SET_COMMAND_ANSWER TID=" << head.tid();
        // The add request has been answered, so resending ends and asking for the result begins.
        // The no-answer time is not restarted: it goes on until a result arrives.
        head.setAccepted(true);
        m_waitAnswerTimer.stop();
        m_reqTimer.start(m_resultRequestIntervalMs);
    }
}

// Takes a frame the register sent by itself: kind, task id, then the answer. Only the head can
// have a result due, so a frame for another task is ignored, as is a second copy while the first
// is still being handed out.
void FrCommandsController::asyncAnswerReceived(const QByteArray &ba)
{
    if (ba.isEmpty())
        return;
    const quint8 kind = quint8(ba.at(0));
    if (kind == FrAsync::Result) {
        if (ba.size() < 2)
            return;
        const quint8 tid = quint8(ba.at(1));
        if (!isHead(tid) || isDelivering(tid)) {
            qWarning() << "ASYNC_ANSWER_FOR_NON_FIRST_ITEM TID=" << tid;
            return;
        }
        deliver(tid, ba.mid(2), false, true, ba);
    } else if (kind == FrAsync::Error) {
        qWarning() << "WARNING A7 RECEIVED";
        if (ba.size() < 2)
            return;
        const quint8 tid = quint8(ba.at(1));
        if (!isHead(tid) || isDelivering(tid)) {
            qWarning() << "ASYNC_ERROR_FOR_NON_FIRST_ITEM TID=" << tid;
            return;
        }
        qDebug() << "SEND_ACK_FOR_ASYNK_ERROR FOR TID=" << hex(tid);
        // Receivers get the bytes after kind and task id; the whole frame goes along for the log.
        deliver(tid, ba.mid(2), true, true, ba);
    }
}

// Takes the answer to a result request. It starts with the task state and carries no task id,
// which comes from the frame id instead, so the answer proper begins at byte 1 and not at byte 2
// as on the asynchronous channel.
void FrCommandsController::requestAnswerReceived(quint8 tid, const QByteArray &ba)
{
    if (ba.isEmpty()) {
        qDebug() << "EMPTY_REQ_ANSWER TID=" << hex(tid);
        return;
    }
    const quint8 state = quint8(ba.at(0));
    if (state == FrTaskState::Waiting || state == FrTaskState::InProgress) {
        // Nothing else to do: m_reqTimer is still running and will ask again. The no-answer time
        // is not extended by this.
        qDebug() << "COMMAND_IN_PROGRESS STATE=" << hex(state) << "TID=" << hex(tid);
    } else if (isDelivering(tid)) {
        qDebug() << "RESULT_ALREADY_HANDED_OUT TID=" << hex(tid);
    } else if (state == FrTaskState::Done) {
        qDebug() << "ANSWER_BY_REQ TID=" << tid << "CODE=" << state;
        deliver(tid, ba.mid(1), false, false, ba);
    } else {
        // A state other than waiting, in progress or done ends the task as an error.
        qDebug() << "ERROR_BY_REQ TID=" << tid << "CODE=" << state;
        deliver(tid, ba.mid(1), true, false, ba);
    }
    qDebug() << "REQ_RESULT";
}

bool FrCommandsController::isHead(quint8 tid) const
{
    return !m_sendBuffer.isEmpty() && m_sendBuffer.first().tid() == tid;
}

bool FrCommandsController::isDelivering(quint8 tid) const
{
    return m_deliveringTid == tid;
}

// A receiver may open a modal box and so run the event loop inside the emit: the timers
// are stopped first, so that no resend or result request goes out meanwhile, nor is the
// register, which has answered, given up while the user reads the box; and the task is
// pinned, so that a second copy of its result is not handed out and only this task is
// acknowledged and removed afterwards.
void FrCommandsController::deliver(quint8 tid, const QByteArray &answer, bool error, bool async,
                                   const QByteArray &ba)
{
    stopTimers();
    m_noAnswerTimer.stop();
    // Deliveries can nest: with the event loop running inside an emit, a clear followed by a new
    // command can bring another result. The outer task id is put back afterwards.
    const int outerTid = m_deliveringTid;
    m_deliveringTid = tid;

    if (error) {
        Q_EMIT assyncError(tid, answer);
        // A wrong password reported on the asynchronous channel drops the whole queue and clears
        // the register's buffer too. The same code in an answer to a result request ends only its
        // own task.
        if (async && answer.size() >= 2 && answer.at(0) == FrResult::ResultMarker
            && quint8(answer.at(1)) == FrResult::WrongPassword) {
            Q_EMIT connectionPasswordError();
            qWarning() << "INCORRECT PWD";
            qWarning() << "RESET_BUFFER";
            m_sendBuffer.clear();
            sendClearBufferCommand();
        }
    } else if (async) {
        // State requests are told apart by their task ids. One sent with autoAnswer gives
        // frStateReceivedGlobal and frStateReceived, one without gives frStateReceivedGlobal and
        // assyncAnswer. These receivers get the whole frame, not the shortened answer.
        if (m_globalStateTids.removeAll(tid) > 0)
            Q_EMIT frStateReceivedGlobal(FrStateCommandAnswer(FrWire::AsyncFrameId, ba));
        if (m_autoAnswerTids.removeAll(tid) > 0)
            Q_EMIT frStateReceived(FrStateCommandAnswer(FrWire::AsyncFrameId, ba));
        else
            Q_EMIT assyncAnswer(tid, answer);
    } else {
        // A result that had to be asked for goes out as a plain answer, even for a state request;
        // its id stays listed until nextTaskId() takes it again.
        Q_EMIT assyncAnswer(tid, answer);
    }

    m_deliveringTid = outerTid;
    removeBufferItem(tid, error, async, ba);
}

void FrCommandsController::removeBufferItem(quint8 tid, bool error, bool async,
                                            const QByteArray &ba)
{
    // The queue was emptied during the handing out, for example after a wrong password. No
    // acknowledgement is sent, and answered() restarts the no-answer time if a clear is still
    // waiting.
    if (m_sendBuffer.isEmpty()) {
        stopTimers();
        answered();
        return;
    }
    // The queue may have moved on while the result was handed out (a clear, or the next
    // command already under way): then this task is gone and nothing is to be done.
    if (!isHead(tid)) {
        qDebug() << "RESULT_FOR_REMOVED_ITEM TID=" << hex(tid);
        return;
    }
    stopTimers();
    qDebug() << "SEND_ACK_FOR_TID=" << hex(tid) << "ERROR=" << (error ? "true" : "false")
             << "ASYNK=" << (async ? "true" : "false") << "BA=" << logbinary(ba);
    // Emitted before the next add request, so the register is told that this result was taken
    // before it gets new work.
    sendAck(tid);
    m_sendBuffer.removeFirst();
    // Without its entry, a late answer to this task's result request matches nothing.
    m_reqFrameIds.remove(tid);
    // Called after the removal, so the time starts again only if something is left to wait for,
    // and the next task then gets the full time.
    answered();
    processSendBuffer();
}

void FrCommandsController::stopTimers()
{
    m_waitAnswerTimer.stop();
    m_reqTimer.stop();
}

bool FrCommandsController::awaitsAnswer() const
{
    return !m_sendBuffer.isEmpty() || m_clearBufferFrameId != 0;
}

// Only while a link runs: what is queued without one goes out, and is waited for, on the
// next.
void FrCommandsController::awaitAnswer()
{
    // A time already running is left alone; otherwise the resends would push the end back and a
    // silent register would never be given up.
    if (m_worker && !m_noAnswerTimer.isActive())
        m_noAnswerTimer.start(m_noAnswerMs);
}

// Something was answered: the time runs anew for what is still waiting, or stays off when nothing
// is.
void FrCommandsController::answered()
{
    m_noAnswerTimer.stop();
    if (awaitsAnswer())
        awaitAnswer();
}

void FrCommandsController::noAnswerTimeout()
{
    if (!awaitsAnswer())
        return;
    qWarning() << "REGISTER DOES NOT ANSWER at" << m_linkPlace << "within" << m_noAnswerMs
               << "ms: the link is given up";
    const LinkFailure failure(LinkFailure::NoAnswer, m_linkPlace);
    // The link is stopped before the failure is recorded, because doStop() resets m_lastFailure.
    stop();
    fail(failure);
}

// Gives up all that was queued and reports it. The worker is not stopped here.
void FrCommandsController::fail(const LinkFailure &failure)
{
    // The ids are gathered before the queue is cleared, so that receivers learn which tasks will
    // get no result.
    QList<quint8> lost;
    for (const SendBufferCommand &command : qAsConst(m_sendBuffer))
        lost.append(command.tid());
    m_sendBuffer.clear();
    m_reqFrameIds.clear();
    m_clearBufferFrameId = 0;
    stopTimers();
    m_noAnswerTimer.stop();
    m_lastFailure = failure;
    // Emitted last, when queue, timers and stored failure are already settled, so a receiver may
    // queue commands or start again from its slot.
    Q_EMIT linkFailed(failure, lost);
}

// Asks for the head's result at each tick. Every request has a new frame id, which replaces the
// old one in the map.
void FrCommandsController::doSendReq()
{
    if (m_sendBuffer.isEmpty()) {
        m_reqTimer.stop();
        return;
    }
    const quint8 tid = m_sendBuffer.first().tid();
    m_reqFrameIds.remove(tid);
    m_reqFrameIds.insert(tid, sendReq(tid));
    qDebug() << "NO_ASYNC_ANSWER";
}

// Goes straight to the link and not through the queue, since it concerns the task at the queue's
// head.
quint8 FrCommandsController::sendReq(quint8 tid)
{
    const quint8 frameId = nextFrameId();
    Q_EMIT needSendCommand(frameId, QByteArray(1, char(FrTaskRequest::Result)) + char(tid));
    return frameId;
}

void FrCommandsController::sendAck(quint8 tid)
{
    // The frame id is not kept, so an answer to the acknowledgement finds no match and is ignored.
    Q_EMIT needSendCommand(nextFrameId(),
                           QByteArray(1, char(FrTaskRequest::Acknowledge)) + char(tid));
}

// Drops all queued tasks here and asks the register to do the same. The senders of the dropped
// tasks get no signal for them. The request itself is not resent; if it stays unanswered, the
// no-answer time ends the link.
void FrCommandsController::sendClearBufferCommand()
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    m_sendBuffer.clear();
    m_reqFrameIds.clear();
    stopTimers();
    // Noted before the frame goes out; awaitsAnswer() counts a clear as waiting while this is not
    // 0.
    m_clearBufferFrameId = nextFrameId();
    Q_EMIT needSendCommand(m_clearBufferFrameId, QByteArray(1, char(FrTaskRequest::Clear)));
    awaitAnswer();
}

void FrCommandsController::forceStopAll()
{
    // Comes first, so that commands queued directly from its slots are dropped by the clear that
    // follows.
    Q_EMIT needForceStopAll();
    sendClearBufferCommand();
    m_sendBuffer.clear();
    stopTimers();
    // The second clear's frame id replaces the first one's, so clearBufferComplete follows the
    // answer to the second.
    sendClearBufferCommand();
}

void FrCommandsController::linkOverloadHandler()
{
    fail(LinkFailure(LinkFailure::Overloaded, m_linkPlace));
}

void FrCommandsController::linkFailHandler(LinkFailure failure)
{
    fail(failure);
}

void FrCommandsController::connectStateHandler(bool isConnected)
{
    m_connected = isConnected;
    // Only a new connection wipes the stored failure; when the link goes down, its reason stays in
    // place.
    if (isConnected)
        m_lastFailure = LinkFailure();
    Q_EMIT connectState(isConnected);
}

quint8 FrCommandsController::sendGetFrStateCommand(bool autoAnswer)
{
    const quint8 tid = nextTaskId();
    const quint8 frameId = nextFrameId();
    // The id is listed after nextTaskId(), which strikes it from both lists, and before
    // queueTask(), which may send at once.
    if (autoAnswer)
        m_autoAnswerTids.append(tid);
    m_globalStateTids.append(tid);
    queueTask(tid, frameId, FrCommand::DeviceState, FrCommandParams());
    return tid;
}

quint8 FrCommandsController::sendGetFrStateCommand()
{
    return sendGetFrStateCommand(true);
}

// The bytes go out as given, with no check of their content; only the length limit in queueTask()
// applies.
CommandSendInfo FrCommandsController::sendFrCommand(quint8 cmdCode, QByteArray cmdData)
{
    return queueInfo(cmdCode, FrCommandParams().bytes(cmdData));
}

CommandSendInfo FrCommandsController::sendGetFrMoneyCommand()
{
    return queueInfo(FrCommand::CashInDrawer, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendGetFrCycleMoneyCommand()
{
    return queueInfo(FrCommand::ShiftTotals, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendGetFrVersionCommand()
{
    return queueInfo(FrCommand::Version, FrCommandEncoder::version());
}

CommandSendInfo FrCommandsController::sendGetFrDeviceTypeCommand()
{
    return queueInfo(FrCommand::DeviceType, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendPrintLastCheckCommand()
{
    return queueInfo(FrCommand::PrintLastCheck, FrCommandParams());
}

quint8 FrCommandsController::sendSetModeCommand(quint8 mode)
{
    // Read at every entry, so that each carries the password stored at that moment.
    return queueCommand(FrCommand::EnterMode,
                        FrCommandEncoder::enterMode(mode, FrPortSettings().connPassword()));
}

quint8 FrCommandsController::sendModeExitCommand()
{
    return queueCommand(FrCommand::ExitMode, FrCommandParams());
}

quint8 FrCommandsController::sendFrReadTableCell(quint8 table, quint8 row, quint8 col)
{
    return queueCommand(FrCommand::ReadTableCell, FrCommandEncoder::readTableCell(table, row, col));
}

quint8 FrCommandsController::sendFrSaveTableCell(quint8 table, quint8 row, quint8 col,
                                                 QByteArray ba, bool zeroByteIfNullData)
{
    return queueCommand(FrCommand::WriteTableCell,
                        FrCommandEncoder::writeTableCell(table, row, col, ba, zeroByteIfNullData));
}

quint8 FrCommandsController::sendFrSaveTableCell(quint8 table, quint8 row, quint8 col,
                                                 QByteArray ba)
{
    return sendFrSaveTableCell(table, row, col, ba, false);
}

CommandSendInfo FrCommandsController::sendFrSetDateCommand(QDate date)
{
    return queueInfo(FrCommand::SetDate, FrCommandEncoder::date(date));
}

CommandSendInfo FrCommandsController::sendFrSetTimeCommand(QTime time)
{
    return queueInfo(FrCommand::SetTime, FrCommandEncoder::time(time));
}

CommandSendInfo FrCommandsController::sendFrTimezoneOffset(int offset)
{
    return queueInfo(FrCommand::SetTimeZone, FrCommandEncoder::timeZoneOffset(offset));
}

CommandSendInfo FrCommandsController::sendFrGetTimezoneOffset()
{
    return queueInfo(FrCommand::ReadTimeZone, FrCommandParams());
}

quint8 FrCommandsController::sendFrSetRekvCommand(QByteArray ba)
{
    return queueCommand(FrCommand::FiscalTagFragment, FrCommandParams().bytes(ba));
}

quint8 FrCommandsController::sendFrActivationCommand(quint8 preview)
{
    return queueCommand(FrCommand::Activation, FrCommandParams().byte(preview));
}

quint8 FrCommandsController::sendCheckOpenCommand(quint8 checkKind)
{
    return queueCommand(FrCommand::OpenCheck, FrCommandEncoder::openCheck(checkKind));
}

quint8 FrCommandsController::sendCheckCloseCommand(qtkit::FixNumber summ, int payType)
{
    // The encoder takes type before sum, the reverse of this method's order.
    return queueCommand(FrCommand::CloseCheck, FrCommandEncoder::payment(payType, summ));
}

quint8 FrCommandsController::sendCheckCloseCommand(qtkit::FixNumber summ)
{
    return sendCheckCloseCommand(summ, 1);
}

quint8 FrCommandsController::sendCheckCancelCommand()
{
    return queueCommand(FrCommand::CancelCheck, FrCommandParams());
}

quint8 FrCommandsController::sendOpenCycleCommand(QByteArray txt)
{
    return queueCommand(FrCommand::OpenShift, FrCommandEncoder::openShift(txt));
}

// Uses the report with clearing and no parameters; sendReportWithoutGashCommand() sends the other
// report, with a type from 0 to 99.
quint8 FrCommandsController::sendCloseCycleCommand()
{
    return queueCommand(FrCommand::ReportWithClearing, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendCommonGashCommand()
{
    return queueInfo(FrCommand::CommonClearing, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendRegistrationReportCommand()
{
    return queueInfo(FrCommand::RegistrationReport, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendBuildRegReportCommand(uint docNumber)
{
    return queueInfo(FrCommand::BuildRegistrationReport,
                     FrCommandEncoder::buildRegistrationReport(docNumber));
}

CommandSendInfo FrCommandsController::sendReadTagCommand(ushort tag)
{
    return queueInfo(FrCommand::ReadFiscalTag, FrCommandEncoder::readFiscalTag(tag));
}

quint8 FrCommandsController::sendReportWithoutGashCommand(int reportType)
{
    return queueCommand(FrCommand::ReportWithoutClearing, FrCommandEncoder::reportType(reportType));
}

CommandSendInfo FrCommandsController::sendRegPostionCommand(
        QByteArray nameBa, qtkit::FixNumber summ, qtkit::FixNumber count, quint8 discountType,
        qtkit::FixNumber discountSumm, quint8 discountSummType, quint8 fiscalNumber, quint8 section,
        QByteArray barcode, bool cancel)
{
    // Both commands carry the same fields, so a cancelled position is encoded exactly like a
    // registered one; fiscalNumber fills the encoder's tax number field.
    return queueInfo(cancel ? FrCommand::PositionStorno : FrCommand::RegisterPosition,
                     FrCommandEncoder::position(nameBa, summ, count, discountType, discountSumm,
                                                discountSummType, fiscalNumber, section, barcode));
}

quint8 FrCommandsController::sendCheckPaymentCommand(qtkit::FixNumber summ, int type)
{
    return queueCommand(FrCommand::Payment, FrCommandEncoder::payment(type, summ));
}

quint8 FrCommandsController::sendIntroductionCommand(qtkit::FixNumber summ)
{
    return queueCommand(FrCommand::CashIn, FrCommandEncoder::cashOperation(summ));
}

quint8 FrCommandsController::sendEncashmentCommand(qtkit::FixNumber summ)
{
    return queueCommand(FrCommand::CashOut, FrCommandEncoder::cashOperation(summ));
}

CommandSendInfo FrCommandsController::sendFnCloseArchiveCommand()
{
    return queueInfo(FrCommand::CloseArchive, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendFdByNumberReportCommand(int number)
{
    return queueInfo(FrCommand::DocumentByNumber, FrCommandEncoder::documentNumber(number));
}

CommandSendInfo FrCommandsController::sendFdByNumberTLVReportCommand(int number)
{
    // Same parameters as sendFdByNumberReportCommand(); only the command code differs. A negative
    // number is refused.
    return queueInfo(FrCommand::DocumentByNumberInTags, FrCommandEncoder::documentNumber(number));
}

CommandSendInfo FrCommandsController::sendFnReadCommand(quint8 subCode, QByteArray ba)
{
    return queueInfo(FrCommand::ReadFiscalStorage, FrCommandEncoder::subCommand(subCode, ba));
}

CommandSendInfo FrCommandsController::sendFnReadCommand(quint8 subCode)
{
    return sendFnReadCommand(subCode, QByteArray());
}

CommandSendInfo FrCommandsController::sendRegisterReadCommand(quint8 regCode, QByteArray ba)
{
    return queueInfo(FrCommand::ReadRegister, FrCommandEncoder::subCommand(regCode, ba));
}

CommandSendInfo FrCommandsController::sendRegisterReadCommand(quint8 regCode)
{
    return sendRegisterReadCommand(regCode, QByteArray());
}

quint8 FrCommandsController::sendSetFactoryNumberCommand(QString number)
{
    // Text that is not a decimal number is sent as 0, while 10000 and above is refused and
    // reported through assyncError.
    return queueCommand(FrCommand::FactoryNumber, FrCommandEncoder::factoryNumber(number));
}
