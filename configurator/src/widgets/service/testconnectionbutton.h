#pragma once

#include "ui/waitcommandwidget.h"

namespace Ui {
class TestConnectionButton;
}

// One button that checks that the register answers: it brings the register into the
// select mode, asks for the device type and shows the device name the register reports.
class TestConnectionButton : public WaitCommandWidget
{
    Q_OBJECT
public:
    explicit TestConnectionButton(QWidget *parent = nullptr);
    ~TestConnectionButton() override;

protected:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frModeChanged(quint8 mode, bool error, quint8 code) override;

private Q_SLOTS:
    void on_pushButton_clicked();

private:
    Ui::TestConnectionButton *ui;
};
