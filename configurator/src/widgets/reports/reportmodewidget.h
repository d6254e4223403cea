#pragma once

#include "ui/waitcommandwidget.h"

namespace Ui {
class ReportModeWidget;
}

// The reports page: shift, statistics, clearing and fiscal-storage reports. Every button
// works alike: it records its action, has the base bring the register into the mode the
// report needs, and once there sends its one command and confirms the register's answer.
// The register prints the report; the page never reads the answer's data.
class ReportModeWidget : public WaitCommandWidget
{
    Q_OBJECT
public:
    explicit ReportModeWidget(QWidget *parent = nullptr);
    ~ReportModeWidget() override;

protected:
    void frModeChanged(quint8 mode, bool error, quint8 code) override;

private Q_SLOTS:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;

    void on_pbCurrentCalculationReport_clicked();
    void on_pbOpenCycleReport_clicked();
    void on_pbCloseCycleReport_clicked();
    void on_pbXReportFull_clicked();
    void on_pbXReportShort_clicked();
    void on_pbCloseFnArchive_clicked();
    void on_pbFdByNumberReport_clicked();
    void on_pbFdByNumberTLVReport_clicked();
    void on_pbTicketByFdNumber_clicked();
    void on_pbRegReport_clicked();
    void on_pbNoTicketReport_clicked();
    void on_pbReg2Report_clicked();
    void on_pbRegTagReport_clicked();
    void on_pbRegTagReport2_clicked();
    void on_pushButton_clicked();

private:
    // One per button; None while nothing is pending.
    enum Action {
        None,
        OpenCycle,
        CloseCycle,
        CommonGash,
        CurrentCalculation,
        XReportFull,
        XReportShort,
        CloseFnArchive,
        FdByNumber,
        TicketByFdNumber,
        RegReport,
        Reg2Report,
        NoTicketReport,
        RegTagReport,
        RegTagReport2,
        FdByNumberTlv,
    };
    enum Phase { AwaitingMode, AwaitingAnswer };
    struct ActionInfo;

    static const ActionInfo &info(Action action);
    // Whether the user goes on with an action that asks first.
    bool confirmed(Action action);
    void start(Action action);
    // Reads the inputs as they are now and queues the action's command.
    CommandSendInfo send(Action action);

    Ui::ReportModeWidget *ui;
    Action m_pendingAction = None;
    Phase m_pendingPhase = AwaitingMode;
    QString m_cycleOpenComment;
};
