#pragma once

#include <QDialog>
#include <QtGlobal>

class AgentData;

namespace Ui {
class AgentInformationDialog;
}

// Edits the agent data of the positions that follow; shows the rows the agent kind uses.
class AgentInformationDialog : public QDialog
{
    Q_OBJECT
public:
    AgentInformationDialog(quint8 agentKind, const AgentData &agent, QWidget *parent = nullptr);
    ~AgentInformationDialog() override;

    // Every field as it stands in its line, also those of hidden rows.
    AgentData agentData() const;

private Q_SLOTS:
    void on_pushButton_2_clicked();

private:
    Ui::AgentInformationDialog *ui;
};
