#include "widgets/localservices/frprintersettingspage.h"
#include "ui_frprintersettingspage.h"

FrPrinterSettingsPage::FrPrinterSettingsPage(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::FrPrinterSettingsPage)
{
    ui->setupUi(this);
}

FrPrinterSettingsPage::~FrPrinterSettingsPage()
{
    delete ui;
}

void FrPrinterSettingsPage::reload() { }

void FrPrinterSettingsPage::save() { }
