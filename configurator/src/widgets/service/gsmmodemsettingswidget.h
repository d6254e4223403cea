#pragma once

#include <QWidget>

namespace Ui {
class GsmModemSettingsWidget;
}

// The register's GSM access values: access point, user name and password. It only holds
// the texts; the page that embeds it reads and writes the register.
class GsmModemSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GsmModemSettingsWidget(QWidget *parent = nullptr);
    ~GsmModemSettingsWidget() override;

    QString apn() const;
    QString userName() const;
    QString password() const;
    void setApn(const QString &text);
    void setUserName(const QString &text);
    void setPassword(const QString &text);

private:
    Ui::GsmModemSettingsWidget *ui;
};
