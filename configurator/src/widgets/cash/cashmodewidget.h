#pragma once

#include "settings/agentdata.h"
#include "settings/providerdata.h"
#include "ui/waitcommandwidget.h"

#include "qtkit/fixnumber.h"

#include <QMap>
#include <QTimer>

class CashRekvBuilder;
class FrTlv;
class ProviderInfo;
struct RekvBlock;

namespace Ui {
class CashModeWidget;
}

// The cash page: shifts, checks with their positions, fiscal tags and payments, correction
// checks, cash in and out and the register's cash totals.
//
// It is a small state machine around the pending action, driven by two tables. A button
// checks its input and records the action it requests; its step row gives the wait
// text and the mode the page base brings the register into, frModeChanged then sends the
// action's command and records it as in flight, and the row's answer message ends the
// action, or continueAfter starts the next step (a position's fiscal tags after the
// position, the correction position after the correction check is open). Fiscal tags go
// one 0xE8 command each, in blocks: a block is complete when the register has answered
// each of its tags, and is sent again while answers stay away; its tag block row says
// how it is sent and what the user is offered when it fails, rekvsComplete what follows it.
class CashModeWidget : public WaitCommandWidget
{
    Q_OBJECT
public:
    // A tag block whose answers stay away is sent again, at most MaxRekvRepeats times,
    // before the user is told.
    static constexpr int MaxRekvRepeats = 3;

    explicit CashModeWidget(QWidget *parent = nullptr);
    ~CashModeWidget() override;

protected:
    void changeEvent(QEvent *event) override;
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frModeChanged(quint8 mode, bool error, quint8 errorCode) override;
    void frLinkFailedHandler() override;

private Q_SLOTS:
    void sendRekvsTimeout();
    void on_pbCheckOpen_clicked();
    void on_pbCloseCycle_clicked();
    void on_pbCancelCheck_clicked();
    void on_pbSendMainRekv_clicked();
    void on_pbCloseCheck_clicked();
    void on_cbPosProviderName_currentIndexChanged(int index);
    void on_pbRegPosition_clicked();
    void on_cbDiscountSummType_currentIndexChanged(int index);
    void on_pbChangeAgentKind_clicked();
    void on_pbPositionAgentInfo_clicked();
    void on_pbCycleOpen_clicked();
    void on_cbPosCommissionKind_currentIndexChanged(int index);
    void on_mainTabWidget_currentChanged(int index);
    void on_pbRegCheckPayment_clicked();
    void on_pbCorrectionCheck_clicked();
    void on_pbIntroduction_clicked();
    void on_pbEncashment_clicked();
    void on_pbKKTMoneyRequest_clicked();
    void on_pbResetAgentKind_clicked();
    void on_pbPosCancel_clicked();
    void on_pbProductList_clicked();
    void on_pbPrintLastCheck_clicked();

private:
    // Requested values wait for the mode change, in-flight ones for their command's answer;
    // the four ...RekvsSending values are tag blocks on their way.
    enum class PendingAction {
        None = 0,
        Introduction = 1,
        Encashment = 2,
        CheckPayment = 3,
        CheckOpen = 4,
        CancelCheck = 5,
        CloseCheck = 6,
        RegPosition = 7,
        PosCancel = 8,
        CommissionPosition = 9,
        CycleOpen = 10,
        CloseCycle = 11,
        CorrectionCheck = 12,
        SendMainRekv = 13,
        CycleOpenSent = 14,
        CloseCycleSent = 15,
        CheckOpenSent = 16,
        CloseCheckSent = 17,
        CancelCheckSent = 18,
        RegPositionSent = 19,
        PosCancelSent = 20,
        CommissionPositionSent = 21,
        PositionRekvsSending = 22,
        MainRekvsSending = 23,
        CommissionRekvsSending = 24,
        CheckPaymentSent = 25,
        IntroductionSent = 26,
        EncashmentSent = 27,
        PrintLastCheckSent = 28,
        CorrectionPositionSent = 29,
        CorrectionRekvsSending = 30,
        CorrectionCloseSent = 31,
        CorrectionOpenSent = 32,
    };
    // What the commission position is registered for.
    enum class AfterCommission { CloseCheck = 33, Payment = 34 };

    struct Step;
    struct TagBlock;
    // The rows; null for a value no row has.
    static const Step *step(PendingAction action, bool requested);
    static const Step *requestedStep(PendingAction action);
    static const Step *sentStep(PendingAction action);
    static const TagBlock *tagBlock(PendingAction action);
    static bool isRekvBlock(PendingAction action);

    void fillForm();
    void setPendingAction(PendingAction action);
    void requestAction(PendingAction action);
    void sendRequestedCommand(const Step &step);
    // Reads the form as it is now and queues the requested action's command; its task id.
    quint8 sendCommand(PendingAction requested);
    // The next step of a flow whose command has been answered.
    void continueAfter(PendingAction answered);
    CommandSendInfo sendPosition(bool storno);
    CommandSendInfo sendCommissionPosition();
    CommandSendInfo sendCorrectionPosition();
    void updateActionButtons();

    CashRekvBuilder rekvBuilder() const;
    // False, after telling the user, when a tag of the block is too long for the register.
    bool rekvsFit(const RekvBlock &block);
    void sendCheckMainRekvs(bool repeat);
    void sendPositionRekvs(bool repeat);
    void sendCorrectionRekvs(bool repeat);
    void sendCommissionPositionRekvs(bool repeat);
    void sendRekvBlock(PendingAction block, const RekvBlock &rekvs, const QString &waitText,
                       bool repeat);
    void sendRekv(const FrTlv &tag);
    void restartRekvTimer();
    void rekvAnswered(quint8 tid);
    void repeatRekvs();
    void rekvsFailed();
    void rekvsComplete();
    qtkit::FixNumber positionCommission() const;

    QString positionName() const;
    void updateAgentKindView();
    void updateAgentInfoView();
    void updateProviderView();
    void storeProviderData();

    void doKktFullMoneyRequest();
    void doKktMoneyRequest();
    void doKktCycleMoneyRequest();
    void kktMoneyRequestHandlel(const QByteArray &ba);
    void kktCycleMoneyRequestHandlel(const QByteArray &ba);

    void information(const QString &text);

    Ui::CashModeWidget *ui;
    int m_rekvRepeatCount = 0;
    PendingAction m_pendingAction = PendingAction::None;
    AfterCommission m_afterCommissionAction = AfterCommission::CloseCheck;
    quint8 m_agentKind = 1;
    AgentData m_agentData;
    ProviderData m_providerData;
    QTimer m_rekvTimer;
    // The 0xE8 commands of the block on its way that the register has not answered yet.
    QMap<quint8, quint16> m_rekvTids;
    // The payment-provider catalogue, by id.
    QMap<qint64, ProviderInfo> m_providers;
    QString m_cycleOpenComment;
    // Commission collected from the positions of the open check, and that of the position
    // whose tags are on their way.
    qtkit::FixNumber m_commissionSum {100};
    qtkit::FixNumber m_positionCommission {100};
    bool m_moneyAutoRequest = true;
    bool m_checkRekvsSent = false;
};
