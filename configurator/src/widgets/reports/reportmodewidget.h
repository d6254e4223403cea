#pragma once

#include "ui/waitcommandwidget.h"

namespace Ui {
class ReportModeWidget;
}

// The reports page: X and Z reports, fiscal-storage reports and fiscal documents by number.
class ReportModeWidget : public WaitCommandWidget
{
    Q_OBJECT
public:
    explicit ReportModeWidget(QWidget *parent = nullptr);
    ~ReportModeWidget() override;

protected:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;

private:
    Ui::ReportModeWidget *ui;
};
