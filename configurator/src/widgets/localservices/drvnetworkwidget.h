#pragma once

#include <QWidget>

namespace core {
class ZunderExternalApi;
}

class FrPrinterSettingsPage;

namespace Ui {
class DrvNetworkWidget;
}

// The driver's settings tab: ports, automatic shift closing, emulated model data and the printer.
class DrvNetworkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DrvNetworkWidget(QWidget *parent = nullptr);
    ~DrvNetworkWidget() override;

public slots:
    // Reads the network settings and the printer settings again.
    void reload();

    // Writes the printer settings; the other settings have buttons of their own.
    void save();

private:
    Ui::DrvNetworkWidget *ui;
    core::ZunderExternalApi *m_api;
};
