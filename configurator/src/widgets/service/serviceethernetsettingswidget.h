#pragma once

#include "widgets/service/devicetablepage.h"

namespace Ui {
class ServiceEthernetSettingsWidget;
}

// The register's own network settings, kept in its device tables: the interface, the
// address type, the static address with mask and gateway, the MAC (shown only), the TCP
// port and, for the GSM interface, the access values. Reads and writes happen in the
// programming mode; a save ends by switching to the select mode, on which the register
// applies the new settings.
class ServiceEthernetSettingsWidget : public DeviceTablePage
{
    Q_OBJECT
public:
    explicit ServiceEthernetSettingsWidget(QWidget *parent = nullptr);
    ~ServiceEthernetSettingsWidget() override;

    void reload();
    void save();

protected:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frModeChanged(quint8 mode, bool error, quint8 code) override;
    void frForceStopAllHandler() override;

private Q_SLOTS:
    void on_cbEthernetIPType_currentIndexChanged(int);
    void saveTimeout();
    void on_cbInterface_currentIndexChanged(int);

private:
    enum State {
        Idle = 0,
        ReadRequested = 1,
        ReadingInterface = 2,
        // Also the state after a finished read.
        ReadingCells = 3,
        // Also the state after a failed save.
        Saving = 4,
        Applying = 5,
    };

    void interfaceRead(const QByteArray &answer);
    void applyRead(const DeviceTableCell &cell, const QByteArray &value);
    void writeSettings();
    // False, having told the user, when a static address to be written is no IPv4 address.
    bool addressesValid();
    void updateStaticAddressVisibility();
    bool isEthernet() const;
    bool isStatic() const;
    QByteArray encode(const QString &text) const;

    static QByteArray ipToBytes(const QString &text);
    static QString bytesToIp(const QByteArray &bytes);

    Ui::ServiceEthernetSettingsWidget *ui;
    int m_state = Idle;
    // The read of the interface cell; 0, which is never a task id, when none runs.
    quint8 m_interfaceTid = 0;
};
