#include "widgets/fiscalisation/registrationwidget.h"
#include "ui_registrationwidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"

RegistrationWidget::RegistrationWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RegistrationWidget)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
}

RegistrationWidget::~RegistrationWidget()
{
    delete ui;
}

void RegistrationWidget::reload() { }
