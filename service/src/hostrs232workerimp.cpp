/*
 * Loads the bus settings anew at each call and returns the serial line they select.
 */
#include "hostrs232workerimp.h"

#include "fscbussettings.h"

core::HostRs232InterfaceSettings HostRs232WorkerImp::hostSettings()
{
    FscBusSettings settings;
    settings.load();
    return settings.hostRsSettings();
}
