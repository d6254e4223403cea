#pragma once

#include <QDialog>
#include <QtGlobal>

class QCheckBox;

namespace Ui {
class AgentKindSelectDialog;
}

// Chooses the agent kind of the positions that follow: one box per bit of the kind.
class AgentKindSelectDialog : public QDialog
{
    Q_OBJECT
public:
    // exclusive: at most one box can be checked, and a checked box is only replaced by
    // another; of several bits of agentKind the highest one is then shown.
    AgentKindSelectDialog(quint8 agentKind, bool exclusive, QWidget *parent = nullptr);
    ~AgentKindSelectDialog() override;

    // The bits of the checked boxes.
    quint8 agentKind() const;

private Q_SLOTS:
    void on_obOk_clicked();

private:
    // In bit order, bit 0 first.
    QList<QCheckBox *> boxes() const;

    Ui::AgentKindSelectDialog *ui;
};
