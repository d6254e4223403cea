/*
 * Translates the settings of the register link between Qt's serial port values and one group of a
 * settings file. Numbers are stored as they are, but flow control and parity are stored as words,
 * so the text helpers and the two getters that parse those words must agree on the spellings. The
 * whole serial set can be read through the single getters or written in one call under the same
 * keys. The TCP address and the TCP switch are constants here, so only the port number of the TCP
 * place comes from the file.
 */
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

// Gives the word to store for a flow control value. A value that is neither hardware nor software
// control becomes OFF, which flowControl() reads back as NoFlowControl because it matches none of
// its words.
QString flowControlText(int flowControl)
{
    if (flowControl == QSerialPort::HardwareControl)
        return QStringLiteral("HARDWARE");
    if (flowControl == QSerialPort::SoftwareControl)
        return QStringLiteral("XON/XOFF");
    return QStringLiteral("OFF");
}

// Gives the word to store for a parity value. A word added here needs its match in parity(), or it
// would read back as NoParity.
QString parityText(int parity)
{
    if (parity == QSerialPort::OddParity)
        return QStringLiteral("ODD");
    if (parity == QSerialPort::SpaceParity)
        return QStringLiteral("SPACE");
    if (parity == QSerialPort::EvenParity)
        return QStringLiteral("EVEN");
    return QStringLiteral("NONE");
}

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

bool FrPortSettings::setPortName(const QString &name)
{
    return setValue(Group, PortNameKey, name);
}

uint FrPortSettings::baudRate() const
{
    return value(Group, BaudRateKey, DefaultBaudRate).toUInt();
}

bool FrPortSettings::setBaudRate(uint rate)
{
    return setValue(Group, BaudRateKey, rate);
}

int FrPortSettings::flowControl() const
{
    // Upper case makes the comparison indifferent to how the word was typed in the file. An empty
    // or unknown word falls through to NoFlowControl.
    const QString text = value(Group, FlowControlKey, QString()).toString().toUpper();
    // Two spellings are accepted for each kind, but flowControlText() writes just HARDWARE and
    // XON/XOFF, so a file with the other spelling changes to these once the value is saved again.
    if (text == QLatin1String("HARDWARE") || text == QLatin1String("DTR/STR"))
        return QSerialPort::HardwareControl;
    if (text == QLatin1String("XONXOFF") || text == QLatin1String("XON/XOFF"))
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

bool FrPortSettings::setFlowControl(int flowControl)
{
    return setValue(Group, FlowControlKey, flowControlText(flowControl));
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

bool FrPortSettings::setParity(int parity)
{
    return setValue(Group, ParityKey, parityText(parity));
}

uint FrPortSettings::dataBits() const
{
    return value(Group, DataBitsKey, DefaultDataBits).toUInt();
}

bool FrPortSettings::setDataBits(uint bits)
{
    return setValue(Group, DataBitsKey, bits);
}

int FrPortSettings::stopBits() const
{
    // Keeps the two low bits, so the result lies between 0 and 3, the range that holds OneStop
    // (1), TwoStop (2) and OneAndHalfStop (3). A stored 6, for instance, reads as 2.
    return int(value(Group, StopBitsKey, DefaultStopBits).toUInt() & 0x03);
}

bool FrPortSettings::setStopBits(int stopBits)
{
    return setValue(Group, StopBitsKey, stopBits);
}

QString FrPortSettings::tcpAddress() const
{
    return QStringLiteral("localhost");
}

bool FrPortSettings::setTcpAddress(const QString &address)
{
    return setValue(Group, TcpAddressKey, address);
}

uint FrPortSettings::tcpPort() const
{
    return value(Group, TcpPortKey, DefaultTcpPort).toUInt();
}

bool FrPortSettings::setTcpPort(uint port)
{
    return setValue(Group, TcpPortKey, port);
}

bool FrPortSettings::tcpUse() const
{
    return true;
}

bool FrPortSettings::setTcpUse(bool use)
{
    return setValue(Group, TcpUseKey, use);
}

QString FrPortSettings::tcpPlace() const
{
    // With the default port this gives "localhost:3333".
    return QStringLiteral("%1:%2").arg(tcpAddress()).arg(tcpPort());
}

QString FrPortSettings::connPassword() const
{
    return value(Group, PasswordKey, DefaultPassword).toString();
}

bool FrPortSettings::setConnPassword(const QString &password)
{
    return setValue(Group, PasswordKey, password);
}

// Each getter call reads its own value from the file. The enum casts work because flowControl(),
// parity() and stopBits() return Qt's own numbers: the stored word "EVEN" becomes 2, which is
// QSerialPort::EvenParity.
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

// The values take the same form as in the single setters, words for flow control and parity and
// plain numbers for the rest, so the getters read them alike whichever way they were written.
bool FrPortSettings::setRs232Settings(const qtkit::Rs232PortSettings &settings)
{
    // In one rewrite: a port half of whose settings are new would not answer either.
    return setValues(Group, {{PortNameKey, settings.portName()},
                             {BaudRateKey, uint(settings.baudRate())},
                             {FlowControlKey, flowControlText(settings.flowControl())},
                             {ParityKey, parityText(settings.parity())},
                             {DataBitsKey, uint(settings.dataBits())},
                             {StopBitsKey, int(settings.stopBits())}});
}
