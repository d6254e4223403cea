#include "widgets/service/servicefrstatewidget.h"
#include "ui_servicefrstatewidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"

ServiceFrStateWidget::ServiceFrStateWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ServiceFrStateWidget)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
}

ServiceFrStateWidget::~ServiceFrStateWidget()
{
    delete ui;
}
