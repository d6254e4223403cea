#include "widgets/localservices/vemomodewidget.h"
#include "ui_vemomodewidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"

VemoModeWidget::VemoModeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VemoModeWidget)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
}

VemoModeWidget::~VemoModeWidget()
{
    delete ui;
}
