/*
 * Reads and writes the device settings as typed values, all of them in row 1 of the table. Storage
 * is left to the base class, and the setters pass on its verdict.
 */
#include "vorncore/frdevicessettingstable.h"

namespace core {

FrDevicesSettingsTable::FrDevicesSettingsTable()
    : ZunderSettingsTable(NUMBER)
{ }

uchar FrDevicesSettingsTable::hostConnectionType() const
{
    return uchar(number(1, HostConnectionType));
}

uint FrDevicesSettingsTable::hostConnectionBaudrate() const
{
    return number(1, HostConnectionBaudrate);
}

PrinterDeviceType FrDevicesSettingsTable::printerType() const
{
    // The cast checks no range: a stored number outside the enumeration comes back as it is.
    return PrinterDeviceType(number(1, PrinterType));
}

bool FrDevicesSettingsTable::setPrinterType(PrinterDeviceType type)
{
    return setValue(1, PrinterType, uint(type));
}

QString FrDevicesSettingsTable::printerPort() const
{
    return text(1, PrinterPort);
}

bool FrDevicesSettingsTable::setPrinterPort(const QString &port)
{
    // An overlong port name is cut, so read it back when the exact name matters.
    return setValueCutting(1, PrinterPort, port);
}

uint FrDevicesSettingsTable::printerBaudrate() const
{
    return number(1, PrinterBaudrate);
}

bool FrDevicesSettingsTable::setPrinterBaudrate(uint baudrate)
{
    return setValue(1, PrinterBaudrate, baudrate);
}

QString FrDevicesSettingsTable::printerModel() const
{
    return text(1, PrinterModel);
}

} // namespace core
