#include "settings/frportsettings.h"

#include "qtkit/rs232portsettings.h"

#include <QDebug>
#include <QSerialPort>

namespace {

const char *const FilePath = "%1/TELVO/.config/vemocfgports.conf";
const QString Group = QStringLiteral("FRPORTSETTINGS");

const QString PortNameKey = QStringLiteral("frPortName");
const QString BaudRateKey = QStringLiteral("frPortBaudrate");
const QString FlowControlKey = QStringLiteral("frPortFlowControl");
const QString ParityKey = QStringLiteral("frPortParity");
const QString DataBitsKey = QStringLiteral("frPortDatabits");
const QString StopBitsKey = QStringLiteral("frPortStopbits");
const QString TcpAddressKey = QStringLiteral("tcpAddress");
// Spelled so in every file already written.
const QString TcpPortKey = QStringLiteral("tcpPost");
const QString TcpUseKey = QStringLiteral("tcpUse");
const QString PasswordKey = QStringLiteral("frConnPwd");

constexpr uint DefaultBaudRate = 115200;
constexpr uint DefaultDataBits = 8;
constexpr int DefaultStopBits = 1;
constexpr uint DefaultTcpPort = 3333;
const QString DefaultPassword = QStringLiteral("58");

} // namespace

FrPortSettings::FrPortSettings()
    : qtkit::InitConfig(QString::fromLatin1(FilePath), true)
{
    // Holds the connection password.
    keepOwnerOnly();
    qWarning().noquote() << settingsPath() << filePath();
}

QString FrPortSettings::portName() const
{
    return value(Group, PortNameKey, QString()).toString();
}

void FrPortSettings::setPortName(const QString &name)
{
    setValue(Group, PortNameKey, name);
}

uint FrPortSettings::baudRate() const
{
    return value(Group, BaudRateKey, DefaultBaudRate).toUInt();
}

void FrPortSettings::setBaudRate(uint rate)
{
    setValue(Group, BaudRateKey, rate);
}

int FrPortSettings::flowControl() const
{
    const QString text = value(Group, FlowControlKey, QString()).toString().toUpper();
    if (text == QLatin1String("HARDWARE") || text == QLatin1String("DTR/STR"))
        return QSerialPort::HardwareControl;
    if (text == QLatin1String("XONXOFF") || text == QLatin1String("XON/XOFF"))
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

void FrPortSettings::setFlowControl(int flowControl)
{
    QString text = QStringLiteral("OFF");
    if (flowControl == QSerialPort::HardwareControl)
        text = QStringLiteral("HARDWARE");
    else if (flowControl == QSerialPort::SoftwareControl)
        text = QStringLiteral("XON/XOFF");
    setValue(Group, FlowControlKey, text);
}

int FrPortSettings::parity() const
{
    const QString text = value(Group, ParityKey, QString()).toString().toUpper();
    if (text == QLatin1String("ODD"))
        return QSerialPort::OddParity;
    if (text == QLatin1String("EVEN"))
        return QSerialPort::EvenParity;
    if (text == QLatin1String("SPACE"))
        return QSerialPort::SpaceParity;
    return QSerialPort::NoParity;
}

void FrPortSettings::setParity(int parity)
{
    QString text = QStringLiteral("NONE");
    if (parity == QSerialPort::OddParity)
        text = QStringLiteral("ODD");
    else if (parity == QSerialPort::SpaceParity)
        text = QStringLiteral("SPACE");
    else if (parity == QSerialPort::EvenParity)
        text = QStringLiteral("EVEN");
    setValue(Group, ParityKey, text);
}

uint FrPortSettings::dataBits() const
{
    return value(Group, DataBitsKey, DefaultDataBits).toUInt();
}

void FrPortSettings::setDataBits(uint bits)
{
    setValue(Group, DataBitsKey, bits);
}

int FrPortSettings::stopBits() const
{
    return int(value(Group, StopBitsKey, DefaultStopBits).toUInt() & 0x03);
}

void FrPortSettings::setStopBits(int stopBits)
{
    setValue(Group, StopBitsKey, stopBits);
}

QString FrPortSettings::tcpAddress() const
{
    return QStringLiteral("localhost");
}

void FrPortSettings::setTcpAddress(const QString &address)
{
    setValue(Group, TcpAddressKey, address);
}

uint FrPortSettings::tcpPort() const
{
    return value(Group, TcpPortKey, DefaultTcpPort).toUInt();
}

void FrPortSettings::setTcpPort(uint port)
{
    setValue(Group, TcpPortKey, port);
}

bool FrPortSettings::tcpUse() const
{
    return true;
}

void FrPortSettings::setTcpUse(bool use)
{
    setValue(Group, TcpUseKey, use);
}

QString FrPortSettings::connPassword() const
{
    return value(Group, PasswordKey, DefaultPassword).toString();
}

void FrPortSettings::setConnPassword(const QString &password)
{
    setValue(Group, PasswordKey, password);
}

qtkit::Rs232PortSettings FrPortSettings::rs232Settings() const
{
    qtkit::Rs232PortSettings settings;
    settings.setPortName(portName());
    settings.setBaudRate(qint32(baudRate()));
    settings.setFlowControl(QSerialPort::FlowControl(flowControl()));
    settings.setParity(QSerialPort::Parity(parity()));
    settings.setDataBits(QSerialPort::DataBits(dataBits()));
    settings.setStopBits(QSerialPort::StopBits(stopBits()));
    return settings;
}

void FrPortSettings::setRs232Settings(const qtkit::Rs232PortSettings &settings)
{
    setPortName(settings.portName());
    setBaudRate(uint(settings.baudRate()));
    setFlowControl(settings.flowControl());
    setParity(settings.parity());
    setDataBits(uint(settings.dataBits()));
    setStopBits(settings.stopBits());
}
