#pragma once

#include "vorncore/hostrs232interfacesettings.h"

namespace core {

// Where the serial host worker takes its port settings from, each time it opens the port.
class HostRsSettingsImp
{
public:
    virtual ~HostRsSettingsImp() = default;
    virtual HostRs232InterfaceSettings hostSettings() = 0;
};

} // namespace core
