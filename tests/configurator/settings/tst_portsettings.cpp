/*
 * Checks how FrPortSettings turns stored port values into numbers and back, what it gives when
 * nothing is stored, and that the connection password stays out of the log. The data-driven tests
 * work from both ends: one plants raw values and reads them through the getters, the other uses
 * the setters and looks at the raw text. Each test and each data row starts without a settings
 * file, because init() deletes it.
 */
#include "settings/frportsettings.h"

#include "qtkit/rs232portsettings.h"

#include "support/logcapture.h"

#include <QtTest>

namespace {
// The section that holds the port keys. The tests use it to reach stored values directly, past the
// typed getters and setters.
const QString Group = QStringLiteral("FRPORTSETTINGS");
}

class TestPortSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void freshInstallation();
    void storedTexts_data();
    void storedTexts();
    void writtenTexts_data();
    void writtenTexts();
    void tcpAlwaysToThisComputer();
    void serialSettingsRoundTrip();
    void passwordNeverLogged();
};

void TestPortSettings::init()
{
    // Without this, values saved by one test or data row would show up in the next, and
    // freshInstallation() would not see the defaults.
    QFile::remove(FrPortSettings().filePath());
}

void TestPortSettings::freshInstallation()
{
    const FrPortSettings settings;
    // Only the end of the path is fixed, since its beginning depends on the profile folder of the
    // run.
    QVERIFY(settings.filePath().endsWith(QLatin1String("/TELVO/.config/vemocfgports.conf")));
    QCOMPARE(settings.connPassword(), QStringLiteral("58"));
    QCOMPARE(settings.baudRate(), 115200u);
    QCOMPARE(settings.tcpPort(), 3333u);
    QCOMPARE(settings.dataBits(), 8u);
    QCOMPARE(settings.stopBits(), 1);
    QCOMPARE(settings.flowControl(), 0);
    QCOMPARE(settings.parity(), 0);
    QCOMPARE(settings.portName(), QString());
}

void TestPortSettings::storedTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("xon/xoff in lower case")
            << "frPortFlowControl" << QVariant(QStringLiteral("xon/xoff")) << 2;
    // The text is accepted with and without the slash, and the row above shows that case does not
    // matter.
    QTest::newRow("xonxoff") << "frPortFlowControl" << QVariant(QStringLiteral("XONXOFF")) << 2;
    // The text is matched in this spelling and means hardware control, the 1 that writtenTexts()
    // stores as HARDWARE.
    QTest::newRow("dtr/str") << "frPortFlowControl" << QVariant(QStringLiteral("dtr/str")) << 1;
    QTest::newRow("flow NONE") << "frPortFlowControl" << QVariant(QStringLiteral("NONE")) << 0;
    QTest::newRow("odd") << "frPortParity" << QVariant(QStringLiteral("odd")) << 3;
    QTest::newRow("space") << "frPortParity" << QVariant(QStringLiteral("SPACE")) << 4;
    // Mark parity is not taken over from the file: it reads as no parity, while SPACE keeps its
    // own value 4.
    QTest::newRow("mark") << "frPortParity" << QVariant(QStringLiteral("MARK")) << 0;
    // 5 is no stop bits value of QSerialPort, so the getter falls back to 1. The 3 in the next row
    // is OneAndHalfStop and is kept.
    QTest::newRow("stop bits 5") << "frPortStopbits" << QVariant(5) << 1;
    QTest::newRow("stop bits 3") << "frPortStopbits" << QVariant(3) << 3;
}

void TestPortSettings::storedTexts()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, read);
    FrPortSettings settings;
    settings.setValue(Group, key, stored);
    // The key picks the getter, and a key other than the two named here is read as stop bits.
    const int value = key == QLatin1String("frPortFlowControl") ? settings.flowControl()
                      : key == QLatin1String("frPortParity")    ? settings.parity()
                                                                : settings.stopBits();
    QCOMPARE(value, read);
}

void TestPortSettings::writtenTexts_data()
{
    QTest::addColumn<bool>("flow");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("readBack");
    // No flow control is written as OFF, although NONE is also understood when reading.
    QTest::newRow("no flow control") << true << 0 << "OFF" << 0;
    QTest::newRow("hardware") << true << 1 << "HARDWARE" << 1;
    QTest::newRow("software") << true << 2 << "XON/XOFF" << 2;
    // Mark parity, 5, is lost on writing: NONE is stored and 0 comes back.
    QTest::newRow("mark parity") << false << 5 << "NONE" << 0;
    QTest::newRow("even parity") << false << 2 << "EVEN" << 2;
    QTest::newRow("odd parity") << false << 3 << "ODD" << 3;
}

void TestPortSettings::writtenTexts()
{
    QFETCH(bool, flow);
    QFETCH(int, value);
    QFETCH(QString, stored);
    QFETCH(int, readBack);
    FrPortSettings settings;
    if (flow)
        settings.setFlowControl(value);
    else
        settings.setParity(value);
    const QString key = flow ? QStringLiteral("frPortFlowControl") : QStringLiteral("frPortParity");
    // The raw text is checked apart from the value read back, which alone would not show a changed
    // spelling in the file.
    QCOMPARE(settings.value(Group, key).toString(), stored);
    QCOMPARE(flow ? settings.flowControl() : settings.parity(), readBack);
}

void TestPortSettings::tcpAlwaysToThisComputer()
{
    FrPortSettings settings;
    settings.setTcpUse(false);
    settings.setTcpAddress(QStringLiteral("192.0.2.1"));
    settings.setTcpPort(4444);
    // Switching TCP off and giving another address have no effect on the getters; of the three
    // setters only the port's takes hold.
    QVERIFY(settings.tcpUse());
    QCOMPARE(settings.tcpAddress(), QStringLiteral("localhost"));
    QCOMPARE(settings.tcpPort(), 4444u);
    // The key is spelled tcpPost in the file, and existing files are read by that name.
    QCOMPARE(settings.value(Group, QStringLiteral("tcpPost")).toUInt(), 4444u);
}

void TestPortSettings::serialSettingsRoundTrip()
{
    qtkit::Rs232PortSettings port;
    port.setPortName(QStringLiteral("/dev/ttyS3"));
    port.setBaudRate(9600);
    port.setFlowControl(QSerialPort::HardwareControl);
    port.setParity(QSerialPort::EvenParity);
    port.setDataBits(QSerialPort::Data7);
    port.setStopBits(QSerialPort::TwoStop);
    // One temporary object writes and another reads, so the values cannot simply come from the
    // object that was given them. Each value differs from its default, which makes a field that is
    // not saved visible.
    FrPortSettings().setRs232Settings(port);

    const qtkit::Rs232PortSettings read = FrPortSettings().rs232Settings();
    QCOMPARE(read.portName(), port.portName());
    QCOMPARE(read.baudRate(), 9600);
    QCOMPARE(read.flowControl(), QSerialPort::HardwareControl);
    QCOMPARE(read.parity(), QSerialPort::EvenParity);
    QCOMPARE(read.dataBits(), QSerialPort::Data7);
    QCOMPARE(read.stopBits(), QSerialPort::TwoStop);
}

void TestPortSettings::passwordNeverLogged()
{
    // The capture has to exist before the first call that may log the password.
    LogCapture log;
    const QString password = QStringLiteral("73519");
    FrPortSettings().setConnPassword(password);
    FrPortSettings().setTcpPort(3334);
    QCOMPARE(FrPortSettings().connPassword(), password);
    // The result is dropped; the call is here for what it may log.
    FrPortSettings().rs232Settings();
    // On an empty log the next check would pass without proving anything.
    QVERIFY(!log.messages().isEmpty());
    QVERIFY(!log.contains(password));
}

QTEST_GUILESS_MAIN(TestPortSettings)
#include "tst_portsettings.moc"
