#pragma once

#include "qtkit/rs232portsettings.h"

namespace core {

// The serial line on which the register serves its host. The default names no port:
// the register then serves TCP clients only.
class HostRs232InterfaceSettings
{
public:
    HostRs232InterfaceSettings() = default;

    qtkit::Rs232PortSettings portSettings() const { return m_portSettings; }
    void setPortSettings(const qtkit::Rs232PortSettings &settings) { m_portSettings = settings; }

private:
    qtkit::Rs232PortSettings m_portSettings;
};

} // namespace core
