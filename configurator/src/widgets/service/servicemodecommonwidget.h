#pragma once

#include <QWidget>

class OfdServerSettingsWidget;

namespace Ui {
class ServiceModeCommonWidget;
}

// The service page's tab of the OFD server access: usable from the first load on.
class ServiceModeCommonWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ServiceModeCommonWidget(QWidget *parent = nullptr);
    ~ServiceModeCommonWidget() override;

public Q_SLOTS:
    // Enables the tab and loads the OFD server settings.
    void load();

    // Writes the OFD server settings.
    void save();

private:
    Ui::ServiceModeCommonWidget *ui;
};
