#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// GSM access: access point, user name and password in rows 1 to 3 (table 17).
class FrWirelessSettingsTable : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 17;
    enum Row { AccessPoint = 1, UserName = 2, Password = 3 };
    enum Field { Value = 1 };

    FrWirelessSettingsTable();
};

} // namespace core
