#include "widgets/service/servicemodecommonwidget.h"
#include "ui_servicemodecommonwidget.h"

ServiceModeCommonWidget::ServiceModeCommonWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ServiceModeCommonWidget)
{
    ui->setupUi(this);
    // Nothing is shown until the user first asks for the fiscal core's settings.
    setEnabled(false);
}

ServiceModeCommonWidget::~ServiceModeCommonWidget()
{
    delete ui;
}

void ServiceModeCommonWidget::load()
{
    // Fields with no settings read are nothing to edit.
    setEnabled(ui->wgtOfdSettings->load());
}

void ServiceModeCommonWidget::save()
{
    ui->wgtOfdSettings->save();
}
