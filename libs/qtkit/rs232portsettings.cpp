/*
 * Carries the stored port name and line settings over to the caller's QSerialPort, without opening
 * it.
 */
#include "qtkit/rs232portsettings.h"

namespace qtkit {

void Rs232PortSettings::applyTo(QSerialPort &port) const
{
    port.setPortName(m_portName);
    port.setBaudRate(m_baudRate);
    port.setDataBits(m_dataBits);
    port.setParity(m_parity);
    port.setStopBits(m_stopBits);
    port.setFlowControl(m_flowControl);
}

} // namespace qtkit
