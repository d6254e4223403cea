/*
 * Converts the serial printer settings to a map with a nested port map, and back. Reading replaces
 * all earlier values, and each port number that is out of range falls back to its default on its
 * own, without spoiling the others.
 */
#include "slipprint/rs232printersettings.h"

#include "taxpapers/mapreader.h"

namespace frprint {

namespace {

const QString ModelKey = QStringLiteral("model");
const QString EmptyStringsKey = QStringLiteral("emptyStringsAtEnd");
const QString PortKey = QStringLiteral("port");
const QString NameKey = QStringLiteral("name");
const QString BaudRateKey = QStringLiteral("baudRate");
const QString DataBitsKey = QStringLiteral("dataBits");
const QString ParityKey = QStringLiteral("parity");
const QString StopBitsKey = QStringLiteral("stopBits");
const QString FlowControlKey = QStringLiteral("flowControl");

// Compares the port settings field by field. A further field that matters has to be added here, in
// toMap() and in setMap(), or changes to it go unnoticed or get lost.
bool samePort(const qtkit::Rs232PortSettings &a, const qtkit::Rs232PortSettings &b)
{
    return a.portName() == b.portName() && a.baudRate() == b.baudRate()
           && a.dataBits() == b.dataBits() && a.parity() == b.parity()
           && a.stopBits() == b.stopBits() && a.flowControl() == b.flowControl();
}

} // namespace

QVariantMap Rs232PrinterSettings::toMap() const
{
    // The enum values are cast to int so that the map holds plain numbers, which setMap() reads
    // back as numbers.
    const QVariantMap port = {{NameKey, m_portSettings.portName()},
                              {BaudRateKey, m_portSettings.baudRate()},
                              {DataBitsKey, int(m_portSettings.dataBits())},
                              {ParityKey, int(m_portSettings.parity())},
                              {StopBitsKey, int(m_portSettings.stopBits())},
                              {FlowControlKey, int(m_portSettings.flowControl())}};
    return {{ModelKey, m_model}, {EmptyStringsKey, uint(m_emptyStringsAtEnd)}, {PortKey, port}};
}

void Rs232PrinterSettings::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "serial printer settings");
    m_model = reader.text(ModelKey);
    m_emptyStringsAtEnd = quint8(reader.number(EmptyStringsKey, 0xFF));
    reader.report();

    // Port values that cannot be read keep the defaults of the port settings.
    fiscal::MapReader portReader(reader.map(PortKey), "serial printer port");
    const qtkit::Rs232PortSettings defaults;
    // Starting from the defaults keeps values of the previous port from surviving the read.
    m_portSettings = defaults;
    m_portSettings.setPortName(portReader.text(NameKey));
    // numberOr() is given the upper bound and the fallback; the lower bound is checked here. A
    // baud rate of 0 is below 1 and so gives the default rate.
    const auto read = [&portReader](const QString &key, quint64 min, quint64 max, qint64 fallback) {
        const quint64 value = portReader.numberOr(key, max, quint64(fallback));
        return value >= min ? qint64(value) : fallback;
    };
    // Any rate from 1 to 4000000 is accepted, not just the standard ones, and the upper bound fits
    // qint32.
    m_portSettings.setBaudRate(qint32(read(BaudRateKey, 1, 4000000, defaults.baudRate())));
    // Data5 to Data8 are the numbers 5 to 8 without a gap, so the range check admits exactly the
    // values of the enum: 4 and 9 both give the default.
    m_portSettings.setDataBits(QSerialPort::DataBits(
            read(DataBitsKey, QSerialPort::Data5, QSerialPort::Data8, defaults.dataBits())));
    m_portSettings.setParity(QSerialPort::Parity(
            read(ParityKey, QSerialPort::NoParity, QSerialPort::MarkParity, defaults.parity())));
    m_portSettings.setStopBits(QSerialPort::StopBits(
            read(StopBitsKey, QSerialPort::OneStop, QSerialPort::TwoStop, defaults.stopBits())));
    // The flow control values also run without a gap, from 0 to 2, so a 3 gives the default.
    m_portSettings.setFlowControl(
            QSerialPort::FlowControl(read(FlowControlKey, QSerialPort::NoFlowControl,
                                          QSerialPort::SoftwareControl, defaults.flowControl())));
    portReader.report();
}

bool Rs232PrinterSettings::operator==(const Rs232PrinterSettings &other) const
{
    // The port is compared through samePort(), so two settings are equal when their values are,
    // wherever they came from.
    return m_model == other.m_model && m_emptyStringsAtEnd == other.m_emptyStringsAtEnd
           && samePort(m_portSettings, other.m_portSettings);
}

} // namespace frprint
