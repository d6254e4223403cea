#pragma once

#include "ui/waitcommandwidget.h"

namespace Ui {
class FrRs232SettingsWidget;
}

// The serial line to the register, kept in the port settings file, with handlers for a
// connection test, a buffer clear, a state request and a return to the select mode.
class FrRs232SettingsWidget : public WaitCommandWidget
{
    Q_OBJECT
public:
    explicit FrRs232SettingsWidget(QWidget *parent = nullptr);
    ~FrRs232SettingsWidget() override;

    // Stores the form's settings; showMessage confirms it to the user. A store that fails
    // is always told, and the file keeps the settings it had.
    void save(bool showMessage);
    void load();

    // What the page's buttons would do; its form has none, so these are plain methods
    // that connection by name leaves alone.
    void on_pbRs232ConnectionTest_clicked();
    void on_pbClearFrBuffer_clicked();
    // The state goes to the controller's state signals, not to this page.
    void on_pbGetState_clicked();
    void on_pbSetSelectMode_clicked();

Q_SIGNALS:
    void needTestConnection();
    void needClearFrBuffer();

protected:
    void frCommandAnswerHandler(quint8 cmd, quint8 tid, QByteArray ba) override;

private:
    Ui::FrRs232SettingsWidget *ui;
};
