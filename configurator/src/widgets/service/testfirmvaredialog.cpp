/*
 * Shows the test page in a dialog and passes a click on its button to that page's startTest().
 */
#include "widgets/service/testfirmvaredialog.h"
#include "ui_testfirmvaredialog.h"

TestFirmvareDialog::TestFirmvareDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TestFirmvareDialog)
{
    ui->setupUi(this);
}

TestFirmvareDialog::~TestFirmvareDialog()
{
    delete ui;
}

void TestFirmvareDialog::on_pbDoTest_clicked()
{
    ui->wgtTest->startTest();
}
