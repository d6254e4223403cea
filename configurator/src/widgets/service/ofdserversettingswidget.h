#pragma once

#include "zunderclient/ofdsettings.h"

#include <QWidget>

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class OfdServerSettingsWidget;
}

class TypedEdits;

// The fiscal core's link to the fiscal data operator (OFD): server, port, how often the
// fiscal storage is asked for messages, and the URL. Loaded and saved on the service
// page's demand; the known operators' settings can be taken by the registered OFD's INN.
class OfdServerSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OfdServerSettingsWidget(QWidget *parent = nullptr);
    ~OfdServerSettingsWidget() override;

public Q_SLOTS:
    // Reads the settings from the fiscal core into the form; false, having told the user,
    // when they could not be read: the form then shows none.
    bool load();
    // Writes the form's settings to the fiscal core and shows what it then holds.
    void save();
    // The settings of the operator the register is registered with, when they are known.
    void setByInn();

private:
    void showSettings(const core::OfdSettings &settings);

    Ui::OfdServerSettingsWidget *ui;
    core::ZunderExternalApi *m_api;
    // The base of every save: the fields the form does not show go back as they came.
    core::OfdSettings m_settings;
    // A save before the first successful load would overwrite the fiscal core's settings
    // with the form's defaults.
    bool m_loaded = false;
    TypedEdits *m_edits;
};
