#pragma once

#include "qtkit/initconfig.h"

#include <QString>

namespace qtkit {
class Rs232PortSettings;
}

// The configurator's link to the register: "vemocfgports.conf", group "FRPORTSETTINGS".
// Holds nothing itself: every getter reads the file and every setter writes it at once;
// a setter is false, with the old file kept, when the file cannot be written.
// The file is readable by its owner only.
class FrPortSettings : public qtkit::InitConfig
{
public:
    FrPortSettings();

    QString portName() const;
    bool setPortName(const QString &name);
    uint baudRate() const;
    bool setBaudRate(uint rate);
    // The values of QSerialPort::FlowControl, Parity and StopBits.
    int flowControl() const;
    bool setFlowControl(int flowControl);
    int parity() const;
    bool setParity(int parity);
    uint dataBits() const;
    bool setDataBits(uint bits);
    int stopBits() const;
    bool setStopBits(int stopBits);

    // The register is always reached over TCP on this computer, whatever the file holds.
    QString tcpAddress() const;
    bool setTcpAddress(const QString &address);
    uint tcpPort() const;
    bool setTcpPort(uint port);
    bool tcpUse() const;
    bool setTcpUse(bool use);
    // "address:port", as the user names the register over TCP.
    QString tcpPlace() const;

    // Decimal text, sent with every mode entry.
    QString connPassword() const;
    bool setConnPassword(const QString &password);

    qtkit::Rs232PortSettings rs232Settings() const;
    bool setRs232Settings(const qtkit::Rs232PortSettings &settings);
};
