#pragma once

#include "qtkit/rs232portsettings.h"

#include <QWidget>

class QComboBox;

namespace Ui {
class RS232SettingsWidget;
}

// Edits the parameters of a serial line: port, baud rate, parity, flow control, data bits
// and stop bits, the ports being those of this computer.
class RS232SettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RS232SettingsWidget(QWidget *parent = nullptr);
    ~RS232SettingsWidget() override;

    // A value that no list holds leaves that list without a current item.
    void setSettings(const qtkit::Rs232PortSettings &settings);
    qtkit::Rs232PortSettings settings() const;
    // True once anything was chosen, the lists' first filling included.
    bool isChanged() const { return m_changed; }

public Q_SLOTS:
    void reloadPorts();
    void setIsChanged();

protected:
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    void on_tbReloadPorts_clicked();
    void on_cbPortName_currentIndexChanged(int index);
    void on_cbBaudrate_currentIndexChanged(int index);
    void on_cbParity_currentIndexChanged(int index);
    void on_cbFlow_currentIndexChanged(int index);
    void on_cbDataBits_currentIndexChanged(int index);
    void on_cbStopBit_currentIndexChanged(int index);

private:
    Ui::RS232SettingsWidget *ui;
    bool m_changed = false;
};
