#include "widgets/reports/checkwidget.h"
#include "ui_checkwidget.h"

CheckWidget::CheckWidget(QWidget *parent)
    : QScrollArea(parent)
    , ui(new Ui::CheckWidget)
{
    ui->setupUi(this);
}

CheckWidget::~CheckWidget()
{
    delete ui;
}
