#pragma once

#include "ui/waitcommandwidget.h"

namespace Ui {
class CashModeWidget;
}

// The cash page: shifts, checks with their positions and payments, cash in and out.
class CashModeWidget : public WaitCommandWidget
{
    Q_OBJECT
public:
    explicit CashModeWidget(QWidget *parent = nullptr);
    ~CashModeWidget() override;

protected:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;

private:
    Ui::CashModeWidget *ui;
};
