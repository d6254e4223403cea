#pragma once

#include <QWidget>

namespace Ui {
class StaticAddressSettingsWidget;
}

// The register's static IPv4 settings and its MAC address, as texts. The page that embeds
// it turns them into the register's bytes and back; the MAC is only shown.
class StaticAddressSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StaticAddressSettingsWidget(QWidget *parent = nullptr);
    ~StaticAddressSettingsWidget() override;

    QString ip() const;
    QString gateway() const;
    QString mask() const;
    void setIp(const QString &text);
    void setGateway(const QString &text);
    void setMask(const QString &text);
    void setMac(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::StaticAddressSettingsWidget *ui;
};
