#include "widgets/service/servicemodecommonwidget.h"
#include "ui_servicemodecommonwidget.h"

ServiceModeCommonWidget::ServiceModeCommonWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ServiceModeCommonWidget)
{
    ui->setupUi(this);
}

ServiceModeCommonWidget::~ServiceModeCommonWidget()
{
    delete ui;
}

void ServiceModeCommonWidget::load()
{
    setEnabled(true);
    ui->wgtOfdSettings->load();
}

void ServiceModeCommonWidget::save()
{
    ui->wgtOfdSettings->save();
}
