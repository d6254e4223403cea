#pragma once

#include <QGroupBox>

namespace Ui {
class FrPrinterSettingsPage;
}

// The printer settings of the fiscal core.
class FrPrinterSettingsPage : public QGroupBox
{
    Q_OBJECT
public:
    explicit FrPrinterSettingsPage(QWidget *parent = nullptr);
    ~FrPrinterSettingsPage() override;

public slots:
    // Reads the printer settings from the fiscal core.
    void reload();

    // Writes the page's printer settings to the fiscal core.
    void save();

private:
    Ui::FrPrinterSettingsPage *ui;
};
