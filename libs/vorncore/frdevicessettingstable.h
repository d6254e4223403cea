#pragma once

#include "vorncore/zundersettingstable.h"

#include "zunderclient/printerdevicetype.h"

namespace core {

// Devices around the register (table 9): the link to the host and the receipt printer.
class FrDevicesSettingsTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 9;
    enum Field {
        // 0: the host talks over TCP only; 1: over the serial line as well.
        HostConnectionType = 1,
        HostConnectionBaudrate = 2,
        PrinterType = 3,
        PrinterPort = 4,
        PrinterBaudrate = 5,
        PrinterModel = 6,
    };

    FrDevicesSettingsTable();

    uchar hostConnectionType() const;
    uint hostConnectionBaudrate() const;
    PrinterDeviceType printerType() const;
    bool setPrinterType(PrinterDeviceType type);
    QString printerPort() const;
    bool setPrinterPort(const QString &port);
    uint printerBaudrate() const;
    bool setPrinterBaudrate(uint baudrate);
    QString printerModel() const;
};

} // namespace core
