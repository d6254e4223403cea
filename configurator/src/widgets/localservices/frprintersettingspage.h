#pragma once

#include "zunderclient/frprintersettings.h"

#include <QGroupBox>

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class FrPrinterSettingsPage;
}

class TypedEdits;

// The fiscal core's receipt printer: kind, serial port, baud rate, characters per line and
// empty lines at the end. The fields show no value until the record is read, nor after a
// read that failed. A save sends the record last read with the page's fields written in, so
// values the page does not show go back as they came; before a read it sends nothing.
class FrPrinterSettingsPage : public QGroupBox
{
    Q_OBJECT
public:
    explicit FrPrinterSettingsPage(QWidget *parent = nullptr);
    ~FrPrinterSettingsPage() override;

public Q_SLOTS:
    // Reads the printer settings from the fiscal core.
    void reload();

    // Writes the page's printer settings to the fiscal core.
    void save();

protected:
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    void printerModelChanged(int idx);
    void saveDefaults();

private:
    void enableSerialFields(bool enabled);
    // No field shows a value, and nothing is written until the record is read again.
    void showUnread();
    // Sends the record; on success shows what the fiscal core then holds. notDone and
    // button tell the user of a failure.
    void send(const core::FrPrinterSettings &settings, const QString &notDone,
              const QString &button);

    Ui::FrPrinterSettingsPage *ui;
    core::ZunderExternalApi *m_api;
    core::FrPrinterSettings m_settings;
    // m_settings came from the fiscal core.
    bool m_loaded = false;
    TypedEdits *m_edits;
};
