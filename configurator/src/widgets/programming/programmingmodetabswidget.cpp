#include "widgets/programming/programmingmodetabswidget.h"
#include "ui_programmingmodetabswidget.h"

ProgrammingModeTabsWidget::ProgrammingModeTabsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProgrammingModeTabsWidget)
{
    ui->setupUi(this);
}

ProgrammingModeTabsWidget::~ProgrammingModeTabsWidget()
{
    delete ui;
}
