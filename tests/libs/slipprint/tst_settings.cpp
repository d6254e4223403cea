/*
 * Checks how printer settings and printer states are written to maps, read back with defaults for
 * bad values, and carried in a bus object. One helper builds a serial printer that several tests
 * send through JSON or damage on purpose before reading it. Settings are compared as whole
 * objects, then by single fields where a default or a fixed number matters. The last tests tie
 * model names to the printer catalogue, through which the serial settings find a printer's kind
 * and name. Each test builds its own objects, so their order does not matter.
 */
#include "slipprint/printservicesettings.h"
#include "slipprint/txtprintererror.h"

#include "relayd/relaydobject.h"

#include "support/jsontrip.h"

#include <QtTest>

using namespace frprint;

namespace {

// The expected values in the tests below, such as 9600 baud and /dev/ttyS1, come from here, so
// change them together.
Rs232PrinterSettings serialPrinter()
{
    qtkit::Rs232PortSettings port;
    port.setPortName(QStringLiteral("/dev/ttyS1"));
    port.setBaudRate(9600);
    port.setDataBits(QSerialPort::Data7);
    port.setParity(QSerialPort::EvenParity);
    port.setStopBits(QSerialPort::TwoStop);
    port.setFlowControl(QSerialPort::HardwareControl);
    Rs232PrinterSettings printer;
    printer.setModel(QStringLiteral("vkp80"));
    printer.setPortSettings(port);
    printer.setEmptyStringsAtEnd(4);
    return printer;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printerErrorRoundTrip_data();
    void printerErrorRoundTrip();
    void unreadablePrinterErrorIsAnError();
    void serialPrinterRoundTrip();
    void serialPortKeepsDefaultsForBadValues();
    void serviceSettingsKeepUnknownKeys();
    void busObject();
    void catalogue();
    void modelNames();
};

// The code is a set of flags. Printing alone is a normal state, but joined with NoPaper it is an
// error, so hasError() cannot simply test for a code other than zero.
void TestSettings::printerErrorRoundTrip_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("error");

    QTest::newRow("ready") << 0u << false;
    QTest::newRow("printing") << quint32(TxtPrinterError::Printing) << false;
    QTest::newRow("no paper while printing")
            << quint32(TxtPrinterError::NoPaper | TxtPrinterError::Printing) << true;
    QTest::newRow("cover open") << quint32(TxtPrinterError::CoverOpen) << true;
}

void TestSettings::printerErrorRoundTrip()
{
    QFETCH(quint32, code);
    QFETCH(bool, error);

    const TxtPrinterError state(code, QStringLiteral("state text"));
    QCOMPARE(state.hasError(), error);
    // Starts as the ready state, so equality shows that both the code and the text came from the
    // map.
    TxtPrinterError back;
    back.setMap(throughJson(state.toMap()));
    QCOMPARE(back, state);
}

void TestSettings::unreadablePrinterErrorIsAnError()
{
    QVERIFY(!TxtPrinterError().hasError());
    QCOMPARE(TxtPrinterError(1, QStringLiteral("")).errorCode(), 1u);

    // A state that cannot be read must not let a document go to a printer that may be down.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "printer error map read with defaults")));
    TxtPrinterError garbled;
    garbled.setMap({{QStringLiteral("errorCode"), QStringLiteral("ready")}});
    // The text "ready" is no number, so the code falls back to a default with the NotConnected bit
    // set, unlike a default-constructed state, which has no error.
    QVERIFY(garbled.errorCode() & TxtPrinterError::NotConnected);
}

void TestSettings::serialPrinterRoundTrip()
{
    const Rs232PrinterSettings printer = serialPrinter();
    Rs232PrinterSettings back;
    back.setMap(throughJson(printer.toMap()));
    QCOMPARE(back, printer);
    QCOMPARE(back.portSettings().baudRate(), 9600);
    QCOMPARE(back.portSettings().parity(), QSerialPort::EvenParity);
    // The kind is not set here: it is looked up by the model "vkp80", the third entry of the
    // catalogue.
    QCOMPARE(back.printerInfo().kind(), quint8(3));
}

void TestSettings::serialPortKeepsDefaultsForBadValues()
{
    // Maps nested in a QVariant are returned as copies, so the changed port map has to be inserted
    // back before it counts.
    QVariantMap map = serialPrinter().toMap();
    QVariantMap port = map.value(QStringLiteral("port")).toMap();
    port.insert(QStringLiteral("baudRate"), QStringLiteral("fast"));
    // A number of the right type that is no valid data bits value; it must end in the default just
    // like the missing and the mistyped key.
    port.insert(QStringLiteral("dataBits"), 4);
    port.remove(QStringLiteral("stopBits"));
    map.insert(QStringLiteral("port"), port);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                                 "serial printer port map read with defaults for: "
                                 "stopBits \\(missing\\), baudRate \\(wrong type\\)")));
    Rs232PrinterSettings printer;
    printer.setMap(map);
    const qtkit::Rs232PortSettings defaults;
    QCOMPARE(printer.portSettings().baudRate(), defaults.baudRate());
    QCOMPARE(printer.portSettings().dataBits(), defaults.dataBits());
    QCOMPARE(printer.portSettings().stopBits(), defaults.stopBits());
    // Defaults are applied key by key: three bad values do not cost the good port name and flow
    // control.
    QCOMPARE(printer.portSettings().portName(), QStringLiteral("/dev/ttyS1"));
    QCOMPARE(printer.portSettings().flowControl(), QSerialPort::HardwareControl);
}

void TestSettings::serviceSettingsKeepUnknownKeys()
{
    // The keys logoFile and network are carried along although the test reaches them by no getter.
    // Dropping them would lose another program's settings when this one publishes its own changes.
    QVariantMap published = {{QStringLiteral("printerType"), 2},
                             {QStringLiteral("rs232Printer"), serialPrinter().toMap()},
                             {QStringLiteral("logoFile"), QStringLiteral("/opt/logo.png")},
                             {QStringLiteral("network"),
                              QVariantMap {{QStringLiteral("host"), QStringLiteral("10.0.0.5")}}}};
    PrintServiceSettings settings;
    settings.setMap(throughJson(published));
    QCOMPARE(int(settings.printerType()), 2);
    QCOMPARE(settings.rs232Printer(), serialPrinter());

    // Changes made after setMap() must be laid over the remembered map, so that toMap() gives new
    // values for known keys and the old ones for the rest.
    settings.setPrinterType(PrintServiceSettings::SerialPrinter);
    // The printer is changed in a local copy, so the 7 reaches the settings only through
    // setRs232Printer().
    Rs232PrinterSettings printer = settings.rs232Printer();
    printer.setEmptyStringsAtEnd(7);
    settings.setRs232Printer(printer);

    const QVariantMap map = settings.toMap();
    QCOMPARE(map.value(QStringLiteral("logoFile")).toString(), QStringLiteral("/opt/logo.png"));
    QCOMPARE(map.value(QStringLiteral("network")).toMap().value(QStringLiteral("host")).toString(),
             QStringLiteral("10.0.0.5"));
    PrintServiceSettings back;
    back.setMap(throughJson(map));
    QCOMPARE(back, settings);
    QCOMPARE(int(back.rs232Printer().emptyStringsAtEnd()), 7);
}

// Follows the settings through their whole journey: into a stored object with a name, publisher,
// uid and time, to JSON, back to an object, and into fresh settings.
void TestSettings::busObject()
{
    PrintServiceSettings settings;
    settings.setPrinterType(PrintServiceSettings::SerialPrinter);
    settings.setRs232Printer(serialPrinter());

    const bus::RelaydObject object = settings.toBusObject(QStringLiteral("zunder"));
    QCOMPARE(object.name(), PrintServiceSettings::SETTINGS_OBJECT_NAME);
    QCOMPARE(object.publisher(), QStringLiteral("zunder"));
    QVERIFY(object.isStored());
    QVERIFY(!object.uid().isEmpty());
    QVERIFY(object.dateTime().isValid());

    bus::RelaydObject travelled;
    QVERIFY(bus::RelaydObject::fromJson(object.toJson(), travelled));
    PrintServiceSettings back;
    QVERIFY(back.parseBusObject(travelled));
    QCOMPARE(back, settings);

    // Differs from the good object by name alone, so the refusal shows that parseBusObject() goes
    // by the name before it accepts the content.
    bus::RelaydObject other = object;
    other.setName(TxtPrinterError::OBJECT_NAME);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("not the print service settings")));
    QVERIFY(!back.parseBusObject(other));
    QCOMPARE(back, settings);
}

void TestSettings::catalogue()
{
    const QList<PrinterInfo> printers = PrinterInfo::catalogue();
    QCOMPARE(printers.size(), 11);
    // Sets drop duplicates, so a size of 11 at the end proves that no two printers share a model
    // or a name.
    QSet<QString> models;
    QSet<QString> names;
    for (int i = 0; i < printers.size(); ++i) {
        const PrinterInfo &info = printers.at(i);
        // Kinds run from 1 without gaps in catalogue order: index 9 is kind 10. Inserting an entry
        // in the middle would shift the kinds that stored settings refer to.
        QCOMPARE(int(info.kind()), i + 1);
        QVERIFY(!info.name().isEmpty());
        models << info.model();
        names << info.name();
        QCOMPARE(PrinterInfo::byKind(info.kind()), info);
        QCOMPARE(PrinterInfo::byModel(info.model()), info);
        // Kind 10, the model "png", is the one entry without a serial port.
        QCOMPARE(info.hasSerialPort(), info.kind() != 10);
    }
    QCOMPARE(models.size(), 11);
    QCOMPARE(names.size(), 11);
    // Kinds 0 and 12 lie just outside the range 1 to 11; a failed lookup gives an invalid entry
    // instead of an error.
    QVERIFY(!PrinterInfo::byKind(0).isValid());
    QVERIFY(!PrinterInfo::byKind(12).isValid());
    QVERIFY(!PrinterInfo::byModel(QStringLiteral("unknown")).isValid());
    QCOMPARE(PrinterInfo::byKind(10).model(), QStringLiteral("png"));
}

void TestSettings::modelNames()
{
    // The printer page shows a kind's name through the serial printer settings.
    Rs232PrinterSettings scratch;
    for (const PrinterInfo &info : PrinterInfo::catalogue()) {
        scratch.setModel(info.model());
        QCOMPARE(scratch.printerInfo().name(), info.name());
    }
    // The object still holds the last catalogue model here, so an empty name shows that an unknown
    // model does not leave the former printer's name behind.
    scratch.setModel(QStringLiteral("unknown"));
    QVERIFY(scratch.printerInfo().name().isEmpty());
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
