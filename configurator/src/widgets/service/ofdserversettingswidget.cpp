#include "widgets/service/ofdserversettingswidget.h"
#include "ui_ofdserversettingswidget.h"

OfdServerSettingsWidget::OfdServerSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::OfdServerSettingsWidget)
{
    ui->setupUi(this);
}

OfdServerSettingsWidget::~OfdServerSettingsWidget()
{
    delete ui;
}

void OfdServerSettingsWidget::load() { }

void OfdServerSettingsWidget::save() { }
