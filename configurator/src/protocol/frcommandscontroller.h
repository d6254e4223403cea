#pragma once

#include "protocol/commandsendinfo.h"
#include "protocol/frstatecommandanswer.h"
#include "protocol/linkfailure.h"
#include "protocol/sendbuffercommand.h"

#include "qtkit/abstractworkercontroller.h"
#include "qtkit/fixnumber.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include <memory>

class FrAnswerBacklog;
class FrCommandParams;
class FrHostWorker;

// The configurator's whole link to a register. Commands go through the register's task
// buffer one at a time: each is added under a task id (resent until the register answers),
// its result comes on the asynchronous channel or is fetched by result requests, reaches
// the caller through assyncAnswer or assyncError with that task id, and is acknowledged
// before the next command goes out. Lives in the GUI thread; the host worker that carries
// the frames runs in a thread of its own.
//
// A register that leaves a command without its result, or a clear without its answer, for
// ProtocolTimings::noAnswerMs does not answer: the controller gives the link up (stops) and
// reports it as failed. Whenever the link fails, whatever is queued is dropped, and
// linkFailed names the tasks that will get no result.
class FrCommandsController : public qtkit::AbstractWorkerController
{
    Q_OBJECT
public:
    // Task and frame ids run 1 to 222.
    static constexpr quint8 LastId = 222;

    explicit FrCommandsController(QObject *parent = nullptr);
    ~FrCommandsController() override;

    bool isConnected() const { return m_connected; }
    // Why the link of the last start failed; none while it is up, before it fails and after
    // a stop by the user.
    LinkFailure lastFailure() const { return m_lastFailure; }

Q_SIGNALS:
    void needForceStopAll();
    void needSendCommand(quint8 id, QByteArray dat);
    void frStateReceivedGlobal(FrStateCommandAnswer frState);
    void frStateReceived(FrStateCommandAnswer frState);
    void connectState(bool connected);
    void connectionPasswordError();
    void assyncAnswer(quint8 tid, QByteArray ba);
    void assyncError(quint8 tid, QByteArray ba);
    void clearBufferComplete();
    // The link could not be made or is lost; lostTasks were queued and get no result.
    void linkFailed(LinkFailure failure, QList<quint8> lostTasks);

public Q_SLOTS:
    void sendClearBufferCommand();
    void forceStopAll();
    quint8 sendGetFrStateCommand(bool autoAnswer);
    quint8 sendGetFrStateCommand();
    CommandSendInfo sendFrCommand(quint8 cmdCode, QByteArray cmdData);
    CommandSendInfo sendGetFrMoneyCommand();
    CommandSendInfo sendGetFrCycleMoneyCommand();
    CommandSendInfo sendGetFrVersionCommand();
    CommandSendInfo sendGetFrDeviceTypeCommand();
    CommandSendInfo sendPrintLastCheckCommand();
    quint8 sendSetModeCommand(quint8 mode);
    quint8 sendModeExitCommand();
    quint8 sendFrReadTableCell(quint8 table, quint8 row, quint8 col);
    quint8 sendFrSaveTableCell(quint8 table, quint8 row, quint8 col, QByteArray ba,
                               bool zeroByteIfNullData);
    quint8 sendFrSaveTableCell(quint8 table, quint8 row, quint8 col, QByteArray ba);
    CommandSendInfo sendFrSetDateCommand(QDate date);
    CommandSendInfo sendFrSetTimeCommand(QTime time);
    CommandSendInfo sendFrTimezoneOffset(int offset);
    CommandSendInfo sendFrGetTimezoneOffset();
    quint8 sendFrSetRekvCommand(QByteArray ba);
    quint8 sendFrActivationCommand(quint8 preview);
    quint8 sendCheckOpenCommand(quint8 checkKind);
    quint8 sendCheckCloseCommand(qtkit::FixNumber summ, int payType);
    quint8 sendCheckCloseCommand(qtkit::FixNumber summ);
    quint8 sendCheckCancelCommand();
    quint8 sendOpenCycleCommand(QByteArray txt);
    quint8 sendCloseCycleCommand();
    CommandSendInfo sendCommonGashCommand();
    CommandSendInfo sendRegistrationReportCommand();
    CommandSendInfo sendBuildRegReportCommand(uint docNumber);
    CommandSendInfo sendReadTagCommand(ushort tag);
    quint8 sendReportWithoutGashCommand(int reportType);
    CommandSendInfo sendRegPostionCommand(QByteArray nameBa, qtkit::FixNumber summ,
                                          qtkit::FixNumber count, quint8 discountType,
                                          qtkit::FixNumber discountSumm, quint8 discountSummType,
                                          quint8 fiscalNumber, quint8 section, QByteArray barcode,
                                          bool cancel);
    quint8 sendCheckPaymentCommand(qtkit::FixNumber summ, int type);
    quint8 sendIntroductionCommand(qtkit::FixNumber summ);
    quint8 sendEncashmentCommand(qtkit::FixNumber summ);
    CommandSendInfo sendFnCloseArchiveCommand();
    CommandSendInfo sendFdByNumberReportCommand(int number);
    CommandSendInfo sendFdByNumberTLVReportCommand(int number);
    CommandSendInfo sendFnReadCommand(quint8 subCode, QByteArray ba);
    CommandSendInfo sendFnReadCommand(quint8 subCode);
    CommandSendInfo sendRegisterReadCommand(quint8 regCode, QByteArray ba);
    CommandSendInfo sendRegisterReadCommand(quint8 regCode);
    quint8 sendSetFactoryNumberCommand(QString number);
    quint8 sendReq(quint8 tid);

protected:
    bool doStart() override;
    // Gives the link up: it is reported down, nothing more is sent to it, and nothing it
    // still sends is taken.
    bool doStop() override;
    int workerStopWaitMs() const override;
    // The transport for this start: TCP, as the port settings always ask.
    virtual FrHostWorker *createHostWorker();
    FrHostWorker *createSerialWorker();

private Q_SLOTS:
    void answerReceiveHandler(quint8 id, QByteArray ba);
    void sendAck(quint8 tid);
    void processSendBuffer();
    void addSendBufferCommand(SendBufferCommand cmd);
    void connectStateHandler(bool isConnected);
    void linkOverloadHandler();
    void linkFailHandler(LinkFailure failure);
    void doSendReq();
    void waitSendAnserTimoutHandler();
    void noAnswerTimeout();

private:
    // A receiver of the link's signal that hands it to handler only while the link of this
    // start is still the current one.
    template<typename... Args>
    auto fromLink(quint32 link, void (FrCommandsController::*handler)(Args...));

    quint8 nextFrameId();
    quint8 nextTaskId();
    quint8 queueCommand(quint8 code, const FrCommandParams &params);
    void queueTask(quint8 tid, quint8 frameId, quint8 code, const FrCommandParams &params);
    CommandSendInfo queueInfo(quint8 code, const FrCommandParams &params);
    void refuse(quint8 tid, quint8 errorCode);

    void asyncAnswerReceived(const QByteArray &ba);
    void requestAnswerReceived(quint8 tid, const QByteArray &ba);
    bool isHead(quint8 tid) const;
    bool isDelivering(quint8 tid) const;
    void deliver(quint8 tid, const QByteArray &answer, bool error, bool async,
                 const QByteArray &ba);
    void removeBufferItem(quint8 tid, bool error, bool async, const QByteArray &ba);
    void stopTimers();
    // Whether a command's result or a clear's answer is still to come.
    bool awaitsAnswer() const;
    // Something awaited has gone out: the bound runs from the first of them on.
    void awaitAnswer();
    // The register answered what was awaited: the bound starts anew for what is left.
    void answered();
    // Drops the queue and reports the failure.
    void fail(const LinkFailure &failure);

    quint8 m_frameIdCounter = 1;
    quint8 m_tidCounter = 1;
    quint8 m_clearBufferFrameId = 0;
    bool m_connected = false;
    // The link of the current start, its number and what it has handed over and is not
    // taken yet. A link given up by a stop may still have signals on their way, or send
    // more once its thread gets free (one that did not stop in time): the number, counted
    // on at every start and stop, tells them from the current link's, even when the new
    // link's worker has the given-up one's address.
    QPointer<FrHostWorker> m_worker;
    quint32 m_linkNumber = 0;
    std::shared_ptr<FrAnswerBacklog> m_backlog;
    QList<SendBufferCommand> m_sendBuffer;
    QMap<quint8, quint8> m_reqFrameIds;
    QList<quint8> m_globalStateTids;
    QList<quint8> m_autoAnswerTids;
    // The task whose result is being handed out; -1 for none.
    int m_deliveringTid = -1;
    // Where the link of this start goes.
    QString m_linkPlace;
    LinkFailure m_lastFailure;
    // The waits of ProtocolTimings, taken at each start.
    int m_addAnswerTimeoutMs = 0;
    int m_resultRequestIntervalMs = 0;
    int m_linkStopWaitMs = 0;
    int m_noAnswerMs = 0;
    QTimer m_waitAnswerTimer;
    QTimer m_reqTimer;
    QTimer m_noAnswerTimer;
};

Q_DECLARE_METATYPE(FrStateCommandAnswer)
