#pragma once

#include "vorncore/zundersettingstable.h"

namespace core {

// How the register reaches its OFD (table 19).
class FrOfdTransportSettings : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 19;
    enum Field { ServerAddress = 1, ServerPort = 2, PollInterval = 3 };

    FrOfdTransportSettings();
};

} // namespace core
