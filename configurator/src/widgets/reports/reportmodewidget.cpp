#include "widgets/reports/reportmodewidget.h"
#include "ui_reportmodewidget.h"

ReportModeWidget::ReportModeWidget(QWidget *parent)
    : WaitCommandWidget(parent)
    , ui(new Ui::ReportModeWidget)
{
    ui->setupUi(this);
}

ReportModeWidget::~ReportModeWidget()
{
    delete ui;
}

void ReportModeWidget::frCommandAnswerHandler(quint8, quint8, QByteArray) { }
