/*
 * Turns an agent kind byte into seven check boxes and back. The constructor and agentKind() both
 * walk boxes(), where a box's place is its bit number, so they agree as long as that list keeps
 * its order.
 */
#include "widgets/cash/agentkindselectdialog.h"
#include "ui_agentkindselectdialog.h"

AgentKindSelectDialog::AgentKindSelectDialog(quint8 agentKind, bool exclusive, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AgentKindSelectDialog)
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::reject);
    const QList<QCheckBox *> bitBoxes = boxes();
    for (int bit = 0; bit < bitBoxes.size(); ++bit) {
        bitBoxes.at(bit)->setAutoExclusive(exclusive);
        if (agentKind & (1u << bit))
            bitBoxes.at(bit)->setChecked(true);
    }
}

AgentKindSelectDialog::~AgentKindSelectDialog()
{
    delete ui;
}

quint8 AgentKindSelectDialog::agentKind() const
{
    quint8 kind = 0;
    const QList<QCheckBox *> bitBoxes = boxes();
    for (int bit = 0; bit < bitBoxes.size(); ++bit) {
        if (bitBoxes.at(bit)->isChecked())
            kind |= quint8(1u << bit);
    }
    return kind;
}

void AgentKindSelectDialog::on_obOk_clicked()
{
    accept();
}

// The place in this list is the bit: cbAgentPay stands at index 2, so checking it gives 1 << 2 =
// 0x04.
QList<QCheckBox *> AgentKindSelectDialog::boxes() const
{
    return {ui->cbAgentBankPay,  ui->cbAgentBankPaySub,   ui->cbAgentPay,  ui->cbAgentPaySub,
            ui->cbAgentPoverenn, ui->cbAgentComissionare, ui->cbAgentAgent};
}
