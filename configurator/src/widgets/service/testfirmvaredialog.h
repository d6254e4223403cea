#pragma once

#include <QDialog>

namespace Ui {
class TestFirmvareDialog;
}

// The firmware test as a modal dialog: the test page and the button that starts it.
class TestFirmvareDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TestFirmvareDialog(QWidget *parent = nullptr);
    ~TestFirmvareDialog() override;

private Q_SLOTS:
    void on_pbDoTest_clicked();

private:
    Ui::TestFirmvareDialog *ui;
};
