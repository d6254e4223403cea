/*
 * Shows a copy of the agent data in line edits and builds a new AgentData from them on request.
 * The constructor fills each line and hides the rows the kind has no use for; agentData() reads
 * the lines back. The caller's data is not touched, so the caller has to fetch the result after
 * acceptance.
 */
#include "widgets/cash/agentinformationdialog.h"
#include "ui_agentinformationdialog.h"

#include "settings/agentdata.h"
#include "widgets/cash/agentkinds.h"

AgentInformationDialog::AgentInformationDialog(quint8 agentKind, const AgentData &agent,
                                               QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AgentInformationDialog)
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::reject);

    ui->lePayOperatorName->setText(agent.payOperatorName());
    ui->lePayOperatorPhone->setText(agent.payOperatorPhone());
    ui->lePayOperatorAddress->setText(agent.payOperatorAddress());
    ui->lePayOperatorInn->setText(agent.payOperatorInn());
    ui->lePayAgentOperation->setText(agent.payAgentOperation());
    ui->lePayAgentPhone->setText(agent.payAgentPhone());
    ui->lePayReceiverPhone->setText(agent.payReceiverPhone());

    // The two groups are tested separately: 0x01 shows the operator rows and hides the receiver's
    // phone, 0x04 does the opposite, and 0 hides both. The paying agent's phone stays visible for
    // each kind.
    const bool transferOperator = agentKind & AgentKinds::BankPaymentAgents;
    const QList<QWidget *> transferOperatorRows
            = {ui->lbPayOperatorName,  ui->lePayOperatorName,    ui->lbPayOperatorPhone,
               ui->lePayOperatorPhone, ui->lbPayOperatorAddress, ui->lePayOperatorAddress,
               ui->lbPayOperatorInn,   ui->lePayOperatorInn,     ui->lbPayAgentOperation,
               ui->lePayAgentOperation};
    for (QWidget *widget : transferOperatorRows)
        widget->setVisible(transferOperator);
    const bool receiver = agentKind & AgentKinds::AllButBankPaymentAgents;
    ui->lbPayReceiverPhone->setVisible(receiver);
    ui->lePayReceiverPhone->setVisible(receiver);
}

AgentInformationDialog::~AgentInformationDialog()
{
    delete ui;
}

AgentData AgentInformationDialog::agentData() const
{
    AgentData agent;
    agent.setPayOperatorName(ui->lePayOperatorName->text());
    agent.setPayOperatorPhone(ui->lePayOperatorPhone->text());
    agent.setPayOperatorAddress(ui->lePayOperatorAddress->text());
    agent.setPayOperatorInn(ui->lePayOperatorInn->text());
    agent.setPayAgentOperation(ui->lePayAgentOperation->text());
    agent.setPayAgentPhone(ui->lePayAgentPhone->text());
    agent.setPayReceiverPhone(ui->lePayReceiverPhone->text());
    return agent;
}

// Bound by name in setupUi(), unlike the rejecting button, which the constructor connects itself.
void AgentInformationDialog::on_pushButton_2_clicked()
{
    accept();
}
