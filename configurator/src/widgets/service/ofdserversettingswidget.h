#pragma once

#include <QWidget>

namespace Ui {
class OfdServerSettingsWidget;
}

// The OFD server settings of the fiscal core.
class OfdServerSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OfdServerSettingsWidget(QWidget *parent = nullptr);
    ~OfdServerSettingsWidget() override;

public slots:
    // Reads the settings from the fiscal core into the form.
    void load();

    // Writes the form's settings to the fiscal core.
    void save();

private:
    Ui::OfdServerSettingsWidget *ui;
};
