#include "widgets/localservices/drvnetworkwidget.h"
#include "ui_drvnetworkwidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"

DrvNetworkWidget::DrvNetworkWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DrvNetworkWidget)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
}

DrvNetworkWidget::~DrvNetworkWidget()
{
    delete ui;
}

void DrvNetworkWidget::reload()
{
    ui->wgtPrinterSettings->reload();
}

void DrvNetworkWidget::save()
{
    ui->wgtPrinterSettings->save();
}
