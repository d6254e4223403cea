/*
 * Only builds the form and frees it; there is no other behaviour here.
 */
#include "widgets/service/frstateviewwidget.h"
#include "ui_frstateviewwidget.h"

FrStateViewWidget::FrStateViewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FrStateViewWidget)
{
    ui->setupUi(this);
}

FrStateViewWidget::~FrStateViewWidget()
{
    delete ui;
}
