#pragma once

#include "vorncore/hostrssettingsimp.h"

// The serial host worker's port: taken from the bus settings each time the worker opens
// the port, so that a port set by the configurator is used at the next opening.
class HostRs232WorkerImp : public core::HostRsSettingsImp
{
public:
    core::HostRs232InterfaceSettings hostSettings() override;
};
