/*
 * Holds a serial port's name and line settings as plain values, apart from any QSerialPort, so
 * that they can be copied and changed before there is a port. The setters only store: nothing
 * reaches a port until applyTo() copies all of them, and a later change needs another call.
 */
#pragma once

#include <QSerialPort>
#include <QString>

namespace qtkit {

class Rs232PortSettings
{
public:
    Rs232PortSettings() = default;

    QString portName() const { return m_portName; }
    void setPortName(const QString &name) { m_portName = name; }
    qint32 baudRate() const { return m_baudRate; }
    void setBaudRate(qint32 rate) { m_baudRate = rate; }
    QSerialPort::DataBits dataBits() const { return m_dataBits; }
    void setDataBits(QSerialPort::DataBits bits) { m_dataBits = bits; }
    QSerialPort::Parity parity() const { return m_parity; }
    void setParity(QSerialPort::Parity parity) { m_parity = parity; }
    QSerialPort::StopBits stopBits() const { return m_stopBits; }
    void setStopBits(QSerialPort::StopBits bits) { m_stopBits = bits; }
    QSerialPort::FlowControl flowControl() const { return m_flowControl; }
    void setFlowControl(QSerialPort::FlowControl flow) { m_flowControl = flow; }

    // Applies every setting to the port.
    void applyTo(QSerialPort &port) const;

private:
    QString m_portName;
    // The defaults make 115200 baud, 8 data bits, no parity and one stop bit.
    qint32 m_baudRate = QSerialPort::Baud115200;
    QSerialPort::DataBits m_dataBits = QSerialPort::Data8;
    QSerialPort::Parity m_parity = QSerialPort::NoParity;
    QSerialPort::StopBits m_stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl m_flowControl = QSerialPort::NoFlowControl;
};

} // namespace qtkit
