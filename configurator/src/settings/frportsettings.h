#pragma once

#include "qtkit/initconfig.h"

#include <QString>

namespace qtkit {
class Rs232PortSettings;
}

// The configurator's link to the register: "vemocfgports.conf", group "FRPORTSETTINGS".
// Holds nothing itself: every getter reads the file and every setter writes it at once.
// The file is readable by its owner only.
class FrPortSettings : public qtkit::InitConfig
{
public:
    FrPortSettings();

    QString portName() const;
    void setPortName(const QString &name);
    uint baudRate() const;
    void setBaudRate(uint rate);
    // The values of QSerialPort::FlowControl, Parity and StopBits.
    int flowControl() const;
    void setFlowControl(int flowControl);
    int parity() const;
    void setParity(int parity);
    uint dataBits() const;
    void setDataBits(uint bits);
    int stopBits() const;
    void setStopBits(int stopBits);

    // The register is always reached over TCP on this computer, whatever the file holds.
    QString tcpAddress() const;
    void setTcpAddress(const QString &address);
    uint tcpPort() const;
    void setTcpPort(uint port);
    bool tcpUse() const;
    void setTcpUse(bool use);

    // Decimal text, sent with every mode entry.
    QString connPassword() const;
    void setConnPassword(const QString &password);

    qtkit::Rs232PortSettings rs232Settings() const;
    void setRs232Settings(const qtkit::Rs232PortSettings &settings);
};
