/*
 * Passes texts straight between its callers and three line edits, without trimming or checking
 * them. No copy is kept, so a getter returns what the field holds at that moment, typed or set.
 */
#include "widgets/service/gsmmodemsettingswidget.h"
#include "ui_gsmmodemsettingswidget.h"

GsmModemSettingsWidget::GsmModemSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GsmModemSettingsWidget)
{
    ui->setupUi(this);
}

GsmModemSettingsWidget::~GsmModemSettingsWidget()
{
    delete ui;
}

QString GsmModemSettingsWidget::apn() const
{
    // The form calls the access point's edit leAon; setApn() writes the same one.
    return ui->leAon->text();
}

QString GsmModemSettingsWidget::userName() const
{
    return ui->leUsername->text();
}

QString GsmModemSettingsWidget::password() const
{
    return ui->lePwd->text();
}

void GsmModemSettingsWidget::setApn(const QString &text)
{
    ui->leAon->setText(text);
}

void GsmModemSettingsWidget::setUserName(const QString &text)
{
    ui->leUsername->setText(text);
}

void GsmModemSettingsWidget::setPassword(const QString &text)
{
    ui->lePwd->setText(text);
}
