#pragma once

#include <QWidget>

class OfdServerSettingsWidget;

namespace Ui {
class ServiceModeCommonWidget;
}

// The service page's tab of the OFD server access: usable while it shows the settings read.
class ServiceModeCommonWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ServiceModeCommonWidget(QWidget *parent = nullptr);
    ~ServiceModeCommonWidget() override;

public Q_SLOTS:
    // Loads the OFD server settings; the tab is enabled once they are read, and disabled
    // again by a load that fails.
    void load();

    // Writes the OFD server settings.
    void save();

private:
    Ui::ServiceModeCommonWidget *ui;
};
