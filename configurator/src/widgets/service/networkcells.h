#pragma once

#include "widgets/service/devicetablepage.h"

// The register's network settings in its device tables: row 1 of table 2 (type and modes),
// named by field, and the GSM access values in field 1 of table 17 (wireless), named by row.
namespace NetworkCells {

constexpr quint8 TypeAndModesTable = 2;
constexpr quint8 WirelessTable = 17;

enum Field : quint8 {
    MacAddress = 87,
    IpAddress = 88,
    NetMask = 89,
    Gateway = 90,
    TcpPort = 91,
    DhcpUsed = 107,
    NetInterface = 111,
};

enum WirelessRow : quint8 { AccessPoint = 1, UserName = 2, Password = 3 };

constexpr DeviceTableCell networkCell(Field field)
{
    return {TypeAndModesTable, 1, field, field};
}

constexpr DeviceTableCell wirelessCell(WirelessRow row)
{
    return {WirelessTable, row, 1, row};
}

} // namespace NetworkCells
