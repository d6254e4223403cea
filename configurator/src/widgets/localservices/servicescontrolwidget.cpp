#include "widgets/localservices/servicescontrolwidget.h"
#include "ui_servicescontrolwidget.h"

ServicesControlWidget::ServicesControlWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ServicesControlWidget)
{
    ui->setupUi(this);
}

ServicesControlWidget::~ServicesControlWidget()
{
    delete ui;
}
