#include "widgets/cash/cashmodewidget.h"
#include "ui_cashmodewidget.h"

CashModeWidget::CashModeWidget(QWidget *parent)
    : WaitCommandWidget(parent)
    , ui(new Ui::CashModeWidget)
{
    ui->setupUi(this);
}

CashModeWidget::~CashModeWidget()
{
    delete ui;
}

void CashModeWidget::frCommandAnswerHandler(quint8, quint8, QByteArray) { }
