#include "protocol/frcommandscontroller.h"

#include "protocol/byteorder.h"
#include "protocol/frcommandparams.h"
#include "protocol/hostrs232worker.h"
#include "protocol/hosttcpworker.h"
#include "settings/frportsettings.h"

#include "vornframe/frwire.h"

#include "qtkit/loggermanager.h"
#include "qtkit/softassert.h"

#include <QThread>

namespace {

// Task-buffer requests.
constexpr quint8 AddTask = 0xC1;
constexpr quint8 AcknowledgeTask = 0xC2;
constexpr quint8 RequestResult = 0xC3;
constexpr quint8 ClearBuffer = 0xC4;
constexpr quint8 AddFlags = 0x02;

// Asynchronous channel and result-request states.
constexpr quint8 AsyncResult = 0xA6;
constexpr quint8 AsyncError = 0xA7;
constexpr quint8 StatePending = 0xA1;
constexpr quint8 StateInProgress = 0xA2;
constexpr quint8 StateResult = 0xA3;

// Device commands.
constexpr quint8 GetState = 0x3F;
constexpr quint8 ReadTableCell = 0x46;
constexpr quint8 ModeExit = 0x48;
constexpr quint8 Introduction = 0x49;
constexpr quint8 CheckClose = 0x4A;
constexpr quint8 SetTime = 0x4B;
constexpr quint8 GetMoney = 0x4D;
constexpr quint8 Encashment = 0x4F;
constexpr quint8 SaveTableCell = 0x50;
constexpr quint8 SetMode = 0x56;
constexpr quint8 GetCycleMoney = 0x58;
constexpr quint8 CheckCancel = 0x59;
constexpr quint8 CloseCycle = 0x5A;
constexpr quint8 SetFactoryNumber = 0x61;
constexpr quint8 SetDate = 0x64;
constexpr quint8 ReportWithoutGash = 0x67;
constexpr quint8 CommonGash = 0x77;
constexpr quint8 RegisterRead = 0x91;
constexpr quint8 CheckOpen = 0x92;
constexpr quint8 PrintLastCheck = 0x95;
constexpr quint8 CheckPayment = 0x99;
constexpr quint8 OpenCycle = 0x9A;
constexpr quint8 GetVersion = 0x9D;
constexpr quint8 FnRead = 0xA4;
constexpr quint8 GetDeviceType = 0xA5;
constexpr quint8 FnActivation = 0xA6;
constexpr quint8 FnCloseArchive = 0xA7;
constexpr quint8 RegistrationReport = 0xA8;
constexpr quint8 FdByNumberReport = 0xAB;
constexpr quint8 FdByNumberTlvReport = 0xB6;
constexpr quint8 SetTimezoneOffset = 0xD1;
constexpr quint8 GetTimezoneOffset = 0xD2;
constexpr quint8 BuildRegReport = 0xDC;
constexpr quint8 RegPosition = 0xE6;
constexpr quint8 SetRekv = 0xE8;
constexpr quint8 ReadTag = 0xE9;

// Result codes of the commands that the controller refuses itself, as the register
// would give them.
constexpr quint8 WrongSum = 0x08;
constexpr quint8 WrongQuantity = 0x0A;
constexpr quint8 WrongFormat = 0x13;
constexpr quint8 WrongLength = 0x14;
constexpr quint8 WrongDiscount = 0x7B;
constexpr quint8 WrongPaymentType = 0x7E;
constexpr quint8 WrongPassword = 0x8C;
constexpr quint8 WrongDate = 0x94;
constexpr quint8 WrongTime = 0x95;
constexpr quint8 WrongReportType = 0xA3;
constexpr quint8 UnacceptablePassword = 0xA4;
constexpr quint8 UnacceptableFactoryNumber = 0xA5;

constexpr char ResultMarker = 'U';
constexpr int YearBase = 2000;
constexpr int BigEndian = 1;
constexpr int LittleEndian = 0;
constexpr int PositionNameSize = 64;
constexpr int BarcodeSize = 16;

QString hex(int value)
{
    return QString::number(value, 16);
}

// Close and payment: a zero byte, the payment type and the sum.
FrCommandParams paymentParams(int type, const qtkit::FixNumber &summ)
{
    return FrCommandParams().byte(0).bcd(type, 1, WrongPaymentType).bcd(summ.value(), 10, WrongSum);
}

// Date and time: three two-digit fields, all refused with errorCode unless valid.
FrCommandParams twoDigitFields(bool valid, int first, int second, int third, quint8 errorCode)
{
    FrCommandParams params;
    if (!valid)
        params.refuse(errorCode);
    return params.bcd(first, 1, errorCode).bcd(second, 1, errorCode).bcd(third, 1, errorCode);
}

qint64 decimal(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

FrCommandsController::FrCommandsController(QObject *parent)
    : qtkit::AbstractWorkerController(parent)
{
    connect(&m_waitAnswerTimer, &QTimer::timeout, this,
            &FrCommandsController::waitSendAnserTimoutHandler);
    connect(&m_reqTimer, &QTimer::timeout, this, &FrCommandsController::doSendReq);
}

FrCommandsController::~FrCommandsController()
{
    stop();
}

void FrCommandsController::setTimingForTest(int addAnswerTimeoutMs, int resultRequestIntervalMs)
{
    m_addAnswerTimeoutMs = addAnswerTimeoutMs;
    m_resultRequestIntervalMs = resultRequestIntervalMs;
}

bool FrCommandsController::doStart()
{
    FrHostWorker *worker = createHostWorker();
    connect(this, &FrCommandsController::needSendCommand, worker, &FrHostWorker::sendCommand,
            Qt::QueuedConnection);
    connect(worker, &FrHostWorker::connectState, this, &FrCommandsController::connectStateHandler);
    connect(worker, &FrHostWorker::answerReceived, this,
            &FrCommandsController::answerReceiveHandler);
    addWorkerToThread(worker)->start(QThread::InheritPriority);
    return true;
}

FrHostWorker *FrCommandsController::createHostWorker()
{
    if (FrPortSettings().tcpUse())
        return new HostTcpWorker;
    auto *worker = new HostRs232Worker;
    connect(worker, &HostRs232Worker::portOpened, this,
            &FrCommandsController::sendGetFrDeviceTypeCommand);
    return worker;
}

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

quint8 FrCommandsController::queueCommand(quint8 code, const FrCommandParams &params)
{
    const quint8 tid = nextTaskId();
    queueTask(tid, nextFrameId(), code, params);
    return tid;
}

void FrCommandsController::queueTask(quint8 tid, quint8 frameId, quint8 code,
                                     const FrCommandParams &params)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return);
    if (params.isRefused()) {
        refuse(tid, params.errorCode());
        return;
    }
    QByteArray data;
    data.reserve(6 + params.data().size());
    data.append(char(AddTask)).append(char(AddFlags)).append(char(tid));
    data.append(2, '\0').append(char(code)).append(params.data());
    // A frame that no register can take would be resent for ever.
    if (data.size() > FrWire::MaxDataSize) {
        refuse(tid, WrongLength);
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
                emit assyncError(tid, QByteArray(1, ResultMarker) + char(errorCode) + '\0');
            },
            Qt::QueuedConnection);
}

void FrCommandsController::addSendBufferCommand(SendBufferCommand cmd)
{
    m_sendBuffer.append(cmd);
    if (m_sendBuffer.size() == 1)
        processSendBuffer();
}

void FrCommandsController::processSendBuffer()
{
    m_reqTimer.stop();
    if (m_sendBuffer.isEmpty())
        return;
    SendBufferCommand &head = m_sendBuffer.first();
    qDebug() << "SEND_COMMAND ID=" << hex(head.frameId()) << " TID=" << hex(head.tid());
    head.setSent(true);
    m_waitAnswerTimer.start(m_addAnswerTimeoutMs);
    emit needSendCommand(head.frameId(), head.data());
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
    emit needSendCommand(head.frameId(), head.data());
}

void FrCommandsController::answerReceiveHandler(quint8 id, QByteArray ba)
{
    qDebug() << "<< ANSWER_RECEIVED________________ID=" << hex(id) << logbinary(ba);
    if (m_clearBufferFrameId != 0 && id == m_clearBufferFrameId) {
        m_clearBufferFrameId = 0;
        emit clearBufferComplete();
        return;
    }
    if (id == FrWire::AsyncFrameId) {
        asyncAnswerReceived(ba);
        return;
    }
    for (auto it = m_reqFrameIds.cbegin(); it != m_reqFrameIds.cend(); ++it) {
        if (it.value() == id) {
            requestAnswerReceived(it.key(), ba);
            return;
        }
    }
    if (!m_sendBuffer.isEmpty() && id == m_sendBuffer.first().frameId()) {
        SendBufferCommand &head = m_sendBuffer.first();
        qDebug() << "BUFFER_SET_COMMAND_ANSWER TID=" << head.tid();
        head.setAccepted(true);
        m_waitAnswerTimer.stop();
        m_reqTimer.start(m_resultRequestIntervalMs);
    }
}

void FrCommandsController::asyncAnswerReceived(const QByteArray &ba)
{
    if (ba.isEmpty())
        return;
    const quint8 kind = quint8(ba.at(0));
    if (kind == AsyncResult) {
        if (ba.size() < 2)
            return;
        const quint8 tid = quint8(ba.at(1));
        if (!isHead(tid) || isDelivering(tid)) {
            qWarning() << "ASYNC_ANSWER_FOR_NON_FIRST_ITEM TID=" << tid;
            return;
        }
        deliver(tid, ba.mid(2), false, true, ba);
    } else if (kind == AsyncError) {
        qWarning() << "WARNING A7 RECEIVED";
        if (ba.size() < 2)
            return;
        const quint8 tid = quint8(ba.at(1));
        if (!isHead(tid) || isDelivering(tid)) {
            qWarning() << "ASYNC_ERROR_FOR_NON_FIRST_ITEM TID=" << tid;
            return;
        }
        qDebug() << "SEND_ACK_FOR_ASYNK_ERROR FOR TID=" << hex(tid);
        deliver(tid, ba.mid(2), true, true, ba);
    }
}

void FrCommandsController::requestAnswerReceived(quint8 tid, const QByteArray &ba)
{
    if (ba.isEmpty()) {
        qDebug() << "EMPTY_REQ_ANSWER TID=" << hex(tid);
        return;
    }
    const quint8 state = quint8(ba.at(0));
    if (state == StatePending || state == StateInProgress) {
        qDebug() << "COMMAND_IN_PROGRESS STATE=" << hex(state) << "TID=" << hex(tid);
    } else if (isDelivering(tid)) {
        qDebug() << "RESULT_ALREADY_HANDED_OUT TID=" << hex(tid);
    } else if (state == StateResult) {
        qDebug() << "ANSWER_BY_REQ TID=" << tid << "CODE=" << state;
        deliver(tid, ba.mid(1), false, false, ba);
    } else {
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
// are stopped first, so that no resend or result request goes out meanwhile, and the task
// is pinned, so that a second copy of its result is not handed out and only this task is
// acknowledged and removed afterwards.
void FrCommandsController::deliver(quint8 tid, const QByteArray &answer, bool error, bool async,
                                   const QByteArray &ba)
{
    stopTimers();
    const int outerTid = m_deliveringTid;
    m_deliveringTid = tid;

    if (error) {
        emit assyncError(tid, answer);
        if (async && answer.size() >= 2 && answer.at(0) == ResultMarker
            && quint8(answer.at(1)) == WrongPassword) {
            emit connectionPasswordError();
            qWarning() << "INCORRECT PWD";
            qWarning() << "RESET_BUFFER";
            m_sendBuffer.clear();
            sendClearBufferCommand();
        }
    } else if (async) {
        if (m_globalStateTids.removeAll(tid) > 0)
            emit frStateReceivedGlobal(FrStateCommandAnswer(FrWire::AsyncFrameId, ba));
        if (m_autoAnswerTids.removeAll(tid) > 0)
            emit frStateReceived(FrStateCommandAnswer(FrWire::AsyncFrameId, ba));
        else
            emit assyncAnswer(tid, answer);
    } else {
        emit assyncAnswer(tid, answer);
    }

    m_deliveringTid = outerTid;
    removeBufferItem(tid, error, async, ba);
}

void FrCommandsController::removeBufferItem(quint8 tid, bool error, bool async,
                                            const QByteArray &ba)
{
    if (m_sendBuffer.isEmpty()) {
        stopTimers();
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
    sendAck(tid);
    m_sendBuffer.removeFirst();
    m_reqFrameIds.remove(tid);
    processSendBuffer();
}

void FrCommandsController::stopTimers()
{
    m_waitAnswerTimer.stop();
    m_reqTimer.stop();
}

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

quint8 FrCommandsController::sendReq(quint8 tid)
{
    const quint8 frameId = nextFrameId();
    emit needSendCommand(frameId, QByteArray(1, char(RequestResult)) + char(tid));
    return frameId;
}

void FrCommandsController::sendAck(quint8 tid)
{
    emit needSendCommand(nextFrameId(), QByteArray(1, char(AcknowledgeTask)) + char(tid));
}

void FrCommandsController::sendClearBufferCommand()
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return);
    m_sendBuffer.clear();
    m_reqFrameIds.clear();
    stopTimers();
    m_clearBufferFrameId = nextFrameId();
    emit needSendCommand(m_clearBufferFrameId, QByteArray(1, char(ClearBuffer)));
}

void FrCommandsController::forceStopAll()
{
    emit needForceStopAll();
    sendClearBufferCommand();
    m_sendBuffer.clear();
    stopTimers();
    sendClearBufferCommand();
}

void FrCommandsController::connectStateHandler(bool isConnected)
{
    m_connected = isConnected;
    emit connectState(isConnected);
}

quint8 FrCommandsController::sendGetFrStateCommand(bool autoAnswer)
{
    const quint8 tid = nextTaskId();
    const quint8 frameId = nextFrameId();
    if (autoAnswer)
        m_autoAnswerTids.append(tid);
    m_globalStateTids.append(tid);
    queueTask(tid, frameId, GetState, FrCommandParams());
    return tid;
}

quint8 FrCommandsController::sendGetFrStateCommand()
{
    return sendGetFrStateCommand(true);
}

CommandSendInfo FrCommandsController::sendFrCommand(quint8 cmdCode, QByteArray cmdData)
{
    return queueInfo(cmdCode, FrCommandParams().bytes(cmdData));
}

CommandSendInfo FrCommandsController::sendGetFrMoneyCommand()
{
    return queueInfo(GetMoney, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendGetFrCycleMoneyCommand()
{
    return queueInfo(GetCycleMoney, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendGetFrVersionCommand()
{
    return queueInfo(GetVersion, FrCommandParams().byte(0x01));
}

CommandSendInfo FrCommandsController::sendGetFrDeviceTypeCommand()
{
    return queueInfo(GetDeviceType, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendPrintLastCheckCommand()
{
    return queueInfo(PrintLastCheck, FrCommandParams());
}

quint8 FrCommandsController::sendSetModeCommand(quint8 mode)
{
    // Read at every entry, so that each carries the password stored at that moment.
    const qint64 password = decimal(FrPortSettings().connPassword());
    return queueCommand(SetMode,
                        FrCommandParams().byte(mode).bcd(password, 8, UnacceptablePassword));
}

quint8 FrCommandsController::sendModeExitCommand()
{
    return queueCommand(ModeExit, FrCommandParams());
}

quint8 FrCommandsController::sendFrReadTableCell(quint8 table, quint8 row, quint8 col)
{
    return queueCommand(ReadTableCell, FrCommandParams().byte(table).byte(0).byte(row).byte(col));
}

quint8 FrCommandsController::sendFrSaveTableCell(quint8 table, quint8 row, quint8 col,
                                                 QByteArray ba, bool zeroByteIfNullData)
{
    if (ba.isEmpty() && zeroByteIfNullData)
        ba = QByteArray(1, '\0');
    return queueCommand(SaveTableCell,
                        FrCommandParams().byte(table).byte(0).byte(row).byte(col).bytes(ba));
}

quint8 FrCommandsController::sendFrSaveTableCell(quint8 table, quint8 row, quint8 col,
                                                 QByteArray ba)
{
    return sendFrSaveTableCell(table, row, col, ba, false);
}

CommandSendInfo FrCommandsController::sendFrSetDateCommand(QDate date)
{
    return queueInfo(SetDate, twoDigitFields(date.isValid(), date.day(), date.month(),
                                             date.year() - YearBase, WrongDate));
}

CommandSendInfo FrCommandsController::sendFrSetTimeCommand(QTime time)
{
    return queueInfo(SetTime, twoDigitFields(time.isValid(), time.hour(), time.minute(),
                                             time.second(), WrongTime));
}

CommandSendInfo FrCommandsController::sendFrTimezoneOffset(int offset)
{
    return queueInfo(SetTimezoneOffset, FrCommandParams().byte(0).bcd(offset, 1, WrongFormat));
}

CommandSendInfo FrCommandsController::sendFrGetTimezoneOffset()
{
    return queueInfo(GetTimezoneOffset, FrCommandParams());
}

quint8 FrCommandsController::sendFrSetRekvCommand(QByteArray ba)
{
    return queueCommand(SetRekv, FrCommandParams().bytes(ba));
}

quint8 FrCommandsController::sendFrActivationCommand(quint8 preview)
{
    return queueCommand(FnActivation, FrCommandParams().byte(preview));
}

quint8 FrCommandsController::sendCheckOpenCommand(quint8 checkKind)
{
    return queueCommand(CheckOpen, FrCommandParams().byte(0).byte(checkKind));
}

quint8 FrCommandsController::sendCheckCloseCommand(qtkit::FixNumber summ, int payType)
{
    return queueCommand(CheckClose, paymentParams(payType, summ));
}

quint8 FrCommandsController::sendCheckCloseCommand(qtkit::FixNumber summ)
{
    return sendCheckCloseCommand(summ, 1);
}

quint8 FrCommandsController::sendCheckCancelCommand()
{
    return queueCommand(CheckCancel, FrCommandParams());
}

quint8 FrCommandsController::sendOpenCycleCommand(QByteArray txt)
{
    return queueCommand(OpenCycle, FrCommandParams().byte(0).bytes(txt));
}

quint8 FrCommandsController::sendCloseCycleCommand()
{
    return queueCommand(CloseCycle, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendCommonGashCommand()
{
    return queueInfo(CommonGash, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendRegistrationReportCommand()
{
    return queueInfo(RegistrationReport, FrCommandParams());
}

CommandSendInfo FrCommandsController::sendBuildRegReportCommand(uint docNumber)
{
    return queueInfo(BuildRegReport, FrCommandParams().bytes(uint32ToBytes(docNumber, BigEndian)));
}

CommandSendInfo FrCommandsController::sendReadTagCommand(ushort tag)
{
    return queueInfo(ReadTag, FrCommandParams().bytes(uint16ToBytes(tag, LittleEndian)).byte(0));
}

quint8 FrCommandsController::sendReportWithoutGashCommand(int reportType)
{
    return queueCommand(ReportWithoutGash, FrCommandParams().bcd(reportType, 1, WrongReportType));
}

CommandSendInfo FrCommandsController::sendRegPostionCommand(
        QByteArray nameBa, qtkit::FixNumber summ, qtkit::FixNumber count, quint8 discountType,
        qtkit::FixNumber discountSumm, quint8 discountSummType, quint8 fiscalNumber, quint8 section,
        QByteArray barcode, bool cancel)
{
    // The register reads the discount's sum type before its kind.
    const FrCommandParams params = FrCommandParams()
                                           .byte(0)
                                           .padded(nameBa, PositionNameSize)
                                           .bcd(summ.value(), 12, WrongSum)
                                           .bcd(count.value(), 10, WrongQuantity)
                                           .byte(discountSummType)
                                           .byte(discountType)
                                           .bcd(discountSumm.value(), 12, WrongDiscount)
                                           .byte(fiscalNumber)
                                           .byte(section)
                                           .padded(barcode, BarcodeSize)
                                           .byte(0);
    return queueInfo(cancel ? RegPosition + 1 : RegPosition, params);
}

quint8 FrCommandsController::sendCheckPaymentCommand(qtkit::FixNumber summ, int type)
{
    return queueCommand(CheckPayment, paymentParams(type, summ));
}

quint8 FrCommandsController::sendIntroductionCommand(qtkit::FixNumber summ)
{
    return queueCommand(Introduction, FrCommandParams().byte(0).bcd(summ.value(), 10, WrongSum));
}

quint8 FrCommandsController::sendEncashmentCommand(qtkit::FixNumber summ)
{
    return queueCommand(Encashment, FrCommandParams().byte(0).bcd(summ.value(), 10, WrongSum));
}

CommandSendInfo FrCommandsController::sendFnCloseArchiveCommand()
{
    return queueInfo(FnCloseArchive, FrCommandParams());
}

// Fiscal document numbers grow past four digits; the register reads the number from all
// the bytes that follow the code.
CommandSendInfo FrCommandsController::sendFdByNumberReportCommand(int number)
{
    return queueInfo(FdByNumberReport, FrCommandParams().bcdAtLeast(number, 4, WrongFormat));
}

CommandSendInfo FrCommandsController::sendFdByNumberTLVReportCommand(int number)
{
    return queueInfo(FdByNumberTlvReport, FrCommandParams().bcdAtLeast(number, 4, WrongFormat));
}

CommandSendInfo FrCommandsController::sendFnReadCommand(quint8 subCode, QByteArray ba)
{
    return queueInfo(FnRead, FrCommandParams().byte(subCode).bytes(ba));
}

CommandSendInfo FrCommandsController::sendFnReadCommand(quint8 subCode)
{
    return sendFnReadCommand(subCode, QByteArray());
}

CommandSendInfo FrCommandsController::sendRegisterReadCommand(quint8 regCode, QByteArray ba)
{
    return queueInfo(RegisterRead, FrCommandParams().byte(regCode).bytes(ba));
}

CommandSendInfo FrCommandsController::sendRegisterReadCommand(quint8 regCode)
{
    return sendRegisterReadCommand(regCode, QByteArray());
}

quint8 FrCommandsController::sendSetFactoryNumberCommand(QString number)
{
    return queueCommand(SetFactoryNumber,
                        FrCommandParams().bcd(decimal(number), 4, UnacceptableFactoryNumber));
}
