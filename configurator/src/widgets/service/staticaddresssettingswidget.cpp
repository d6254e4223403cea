/*
 * Passes the address fields of its form through as plain texts without checking them, so a caller
 * has to validate what it gets before using it as an address.
 */
#include "widgets/service/staticaddresssettingswidget.h"
#include "ui_staticaddresssettingswidget.h"

#include <QEvent>

StaticAddressSettingsWidget::StaticAddressSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StaticAddressSettingsWidget)
{
    ui->setupUi(this);
}

StaticAddressSettingsWidget::~StaticAddressSettingsWidget()
{
    delete ui;
}

QString StaticAddressSettingsWidget::ip() const
{
    return ui->leIp->text();
}

QString StaticAddressSettingsWidget::gateway() const
{
    return ui->leGateway->text();
}

QString StaticAddressSettingsWidget::mask() const
{
    return ui->leMask->text();
}

void StaticAddressSettingsWidget::setIp(const QString &text)
{
    ui->leIp->setText(text);
}

void StaticAddressSettingsWidget::setGateway(const QString &text)
{
    ui->leGateway->setText(text);
}

void StaticAddressSettingsWidget::setMask(const QString &text)
{
    ui->leMask->setText(text);
}

void StaticAddressSettingsWidget::setMac(const QString &text)
{
    ui->leMac->setText(text);
}

void StaticAddressSettingsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt announces a change of the installed translators with this event; without retranslateUi()
    // the form's labels would stay in the former language.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
