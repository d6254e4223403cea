/*
 * Checks how FscBusSettings turns the content of a shared bus object into typed settings and
 * combines it with the numbered settings tables on disk. Objects are mostly handed over directly
 * through settingsObject and settingsWith, while the loading test goes through
 * SharedObjectsStorage. The serial port tests also bring in the stored devices table, which can
 * supply the rate. The tables path is set once for the whole run, and the storage is shared too,
 * so cleanup removes the object and empties the folder after each row to let the next start from
 * defaults.
 */
#include "fscbussettings.h"

#include "qtkit/virtualserialports.h"
#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/hostrs232interfacesettings.h"
#include "vorncore/zundersettingstable.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString OBJECT_NAME = QStringLiteral("settings.zunder");

// The name can be replaced so that an object can be made which the settings have to refuse.
bus::RelaydObject settingsObject(const QVariantMap &content, const QString &name = OBJECT_NAME)
{
    bus::RelaydObject object;
    object.setName(name);
    object.setContent(content);
    object.setDateTime(QDateTime::currentDateTime());
    object.genUid();
    return object;
}

FscBusSettings settingsWith(const QVariantMap &content)
{
    FscBusSettings settings;
    settings.setFromObject(settingsObject(content));
    return settings;
}

// Lets a data row name its getter as text. The small integers are widened to uint so that their
// QVariant has the same type as expected values such as 200u. The name has to be in the table,
// since an unknown one gives an empty function and calling that throws.
QVariant read(const FscBusSettings &s, const QString &getter)
{
    const QHash<QString, std::function<QVariant()>> getters {
            {QStringLiteral("fsClientId"), [&] { return QVariant(s.fsClientId()); }},
            {QStringLiteral("remoteCashier"), [&] { return QVariant(s.remoteCashier()); }},
            {QStringLiteral("remoteCashierPassword"),
             [&] { return QVariant(s.remoteCashierPassword()); }},
            {QStringLiteral("remoteInn"), [&] { return QVariant(s.remoteInn()); }},
            {QStringLiteral("vornKktName"), [&] { return QVariant(s.vornKktName()); }},
            {QStringLiteral("vornKktVersion"), [&] { return QVariant(s.vornKktVersion()); }},
            {QStringLiteral("vornKktModel"), [&] { return QVariant(uint(s.vornKktModel())); }},
            {QStringLiteral("localHttps"), [&] { return QVariant(s.localHttps()); }},
            {QStringLiteral("localIp"), [&] { return QVariant(s.localIp()); }},
            {QStringLiteral("localPort"), [&] { return QVariant(uint(s.localPort())); }},
            {QStringLiteral("globalHttps"), [&] { return QVariant(s.globalHttps()); }},
            {QStringLiteral("globalIp"), [&] { return QVariant(s.globalIp()); }},
            {QStringLiteral("globalPort"), [&] { return QVariant(uint(s.globalPort())); }},
            {QStringLiteral("frRegNumber"), [&] { return QVariant(s.frRegNumber()); }},
    };
    return getters.value(getter)();
}

// Loads first, so that cells other than these two keep their values. The result of loading is not
// checked, because the folder may well be empty at this point.
void writeDevicesTable(int connectionType, uint baudrate)
{
    core::FrDevicesSettingsTable devices;
    devices.load();
    QVERIFY(devices.setValue(1, core::FrDevicesSettingsTable::HostConnectionType, connectionType));
    QVERIFY(devices.setValue(1, core::FrDevicesSettingsTable::HostConnectionBaudrate, baudrate));
    QVERIFY(devices.save());
}

} // namespace

class TestFscBusSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void getters_data();
    void getters();
    void loadsWhatTheStorageHolds();
    void refusesObjectsOfOtherNames();
    void settersWriteTheIdentityKeys();
    void logTextHidesThePassword();
    void hostSerialPort_data();
    void hostSerialPort();
    void virtualHostPortOpensByItsLink();
    void tablesByNumber_data();
    void tablesByNumber();
    void unreadableTableIsNull();

private:
    // Removed with the test object. Its path stays the tables path for all tests.
    QTemporaryDir m_tables;
};

void TestFscBusSettings::initTestCase()
{
    QVERIFY(m_tables.isValid());
    // Has to come before the first table is loaded or saved, so that the tests work in the
    // temporary folder.
    core::ZunderSettingsTable::setTablesPath(m_tables.path());
}

void TestFscBusSettings::cleanup()
{
    bus::SharedObjectsStorage().remove(OBJECT_NAME);
    // The folder is deleted with its contents and made again under the same path, because the
    // tables path is not set a second time.
    QDir(m_tables.path()).removeRecursively();
    QDir().mkpath(m_tables.path());
}

void TestFscBusSettings::getters_data()
{
    QTest::addColumn<QVariantMap>("content");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");

    const QVariantMap none;
    QTest::newRow("model default") << none << "vornKktModel" << QVariant(200u);
    // What counts is whether the key is there and not whether its value is zero: 0 stays 0 and
    // does not become the default 200.
    QTest::newRow("model 0 is kept")
            << QVariantMap {{QStringLiteral("vornKktModel"), 0}} << "vornKktModel" << QVariant(0u);
    QTest::newRow("model as text")
            << QVariantMap {{QStringLiteral("vornKktModel"), QStringLiteral("310")}}
            << "vornKktModel" << QVariant(310u);
    // Keys are case-sensitive. The model is stored under "vornKktModel", while the name and the
    // version use "vornKKt" with two capitals, so this near miss leaves the default in place.
    QTest::newRow("model spelled otherwise is absent")
            << QVariantMap {{QStringLiteral("vornKKtModel"), 5}} << "vornKktModel"
            << QVariant(200u);
    QTest::newRow("name default") << none << "vornKktName"
                                  << QVariant(QStringLiteral("КЕССА-01-ФА"));
    // As with the model, an empty value that is present is kept and does not bring back the
    // default name.
    QTest::newRow("empty name is a name")
            << QVariantMap {{QStringLiteral("vornKKtName"), QStringLiteral("")}} << "vornKktName"
            << QVariant(QStringLiteral(""));
    QTest::newRow("version default")
            << none << "vornKktVersion" << QVariant(QStringLiteral("0001000001"));
    QTest::newRow("version") << QVariantMap {{QStringLiteral("vornKKtVersion"),
                                              QStringLiteral("1203000001")}}
                             << "vornKktVersion" << QVariant(QStringLiteral("1203000001"));
    QTest::newRow("inn trimmed") << QVariantMap {{QStringLiteral("remoteInn"),
                                                  QStringLiteral("  7701234567 \t")}}
                                 << "remoteInn" << QVariant(QStringLiteral("7701234567"));
    QTest::newRow("client id") << QVariantMap {{QStringLiteral("fsClientId"),
                                                QStringLiteral("c-1")}}
                               << "fsClientId" << QVariant(QStringLiteral("c-1"));
    QTest::newRow("cashier") << QVariantMap {{QStringLiteral("remoteCashier"),
                                              QStringLiteral("ivan")}}
                             << "remoteCashier" << QVariant(QStringLiteral("ivan"));
    // The key is shorter than the name of the getter: "remoteCashierPsw".
    QTest::newRow("password") << QVariantMap {{QStringLiteral("remoteCashierPsw"),
                                               QStringLiteral("pw")}}
                              << "remoteCashierPassword" << QVariant(QStringLiteral("pw"));
    // A "regNumber" in the content is not taken up; the getter stays empty.
    QTest::newRow("no registration number")
            << QVariantMap {{QStringLiteral("regNumber"), QStringLiteral("123")}} << "frRegNumber"
            << QVariant(QString());

    // The endpoints lie one level down, under "fsSettings". Only the local one is filled, so the
    // same content also shows what the global getters give when their keys are absent: empty text
    // and port 0.
    const QVariantMap local {{QStringLiteral("fsSettings"),
                              QVariantMap {{QStringLiteral("localHttps"), QStringLiteral("https")},
                                           {QStringLiteral("localIP"), QStringLiteral("10.0.0.5")},
                                           {QStringLiteral("localPort"), 8443}}}};
    QTest::newRow("local scheme upper-cased")
            << local << "localHttps" << QVariant(QStringLiteral("HTTPS"));
    QTest::newRow("local host") << local << "localIp" << QVariant(QStringLiteral("10.0.0.5"));
    QTest::newRow("local port") << local << "localPort" << QVariant(8443u);
    QTest::newRow("global scheme absent") << local << "globalHttps" << QVariant(QStringLiteral(""));
    QTest::newRow("global host absent") << local << "globalIp" << QVariant(QStringLiteral(""));
    QTest::newRow("global port absent") << local << "globalPort" << QVariant(0u);
    QTest::newRow("global port") << QVariantMap {{QStringLiteral("fsSettings"),
                                                  QVariantMap {{QStringLiteral("globalPort"),
                                                                QStringLiteral("443")}}}}
                                 << "globalPort" << QVariant(443u);
    // Here the whole "fsSettings" map is absent, and the port is 0 just the same.
    QTest::newRow("endpoints absent") << none << "localPort" << QVariant(0u);
}

void TestFscBusSettings::getters()
{
    QFETCH(QVariantMap, content);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);
    QCOMPARE(read(settingsWith(content), getter), expected);
}

// Loading from an empty storage leaves the content empty, and the getters then give their
// defaults. A later load of the same object picks up what has been stored since.
void TestFscBusSettings::loadsWhatTheStorageHolds()
{
    FscBusSettings settings;
    settings.load();
    QVERIFY(settings.content().isEmpty());
    QCOMPARE(settings.vornKktModel(), quint16(200));

    bus::SharedObjectsStorage().store(settingsObject({{QStringLiteral("vornKktModel"), 7}}));
    settings.load();
    QCOMPARE(settings.vornKktModel(), quint16(7));

    bus::SharedObjectsStorage().remove(OBJECT_NAME);
    // A new object is used, so nothing loaded earlier can pass for what the storage holds after
    // the removal.
    FscBusSettings fresh;
    fresh.load();
    QVERIFY(fresh.content().isEmpty());
}

void TestFscBusSettings::refusesObjectsOfOtherNames()
{
    FscBusSettings settings
            = settingsWith({{QStringLiteral("fsClientId"), QStringLiteral("kept")}});
    // A refused object is reported by false and must leave the earlier content as it was.
    QVERIFY(!settings.setFromObject(
            settingsObject({{QStringLiteral("fsClientId"), QStringLiteral("other")}},
                           QStringLiteral("settings.other"))));
    QCOMPARE(settings.fsClientId(), QStringLiteral("kept"));
}

void TestFscBusSettings::settersWriteTheIdentityKeys()
{
    FscBusSettings settings
            = settingsWith({{QStringLiteral("remoteCashierPsw"), QStringLiteral("pw")}});
    settings.setVornKktModel(300);
    settings.setVornKktName(QStringLiteral("Имя"));
    settings.setVornKktVersion(QStringLiteral("0002000003"));
    const QVariantMap content = settings.content();
    // The model is stored as a plain int, although its getter returns a quint16. The type matters
    // here, so it is checked apart from the value.
    QCOMPARE(content.value(QStringLiteral("vornKktModel")).userType(), int(QMetaType::Int));
    QCOMPARE(content.value(QStringLiteral("vornKktModel")).toInt(), 300);
    QCOMPARE(content.value(QStringLiteral("vornKKtName")), QVariant(QStringLiteral("Имя")));
    QCOMPARE(content.value(QStringLiteral("vornKKtVersion")),
             QVariant(QStringLiteral("0002000003")));
    // The setters change their own keys and leave the rest of the content alone.
    QCOMPARE(content.value(QStringLiteral("remoteCashierPsw")), QVariant(QStringLiteral("pw")));
}

void TestFscBusSettings::logTextHidesThePassword()
{
    const QString text
            = settingsWith({{QStringLiteral("remoteCashierPsw"), QStringLiteral("Sup3rSecret")},
                            {QStringLiteral("remoteCashier"), QStringLiteral("ivan")}})
                      .logText();
    // The cashier has to appear, so a log text that was simply empty would not pass.
    QVERIFY(text.contains(QStringLiteral("ivan")));
    QVERIFY2(!text.contains(QStringLiteral("Sup3rSecret")), qPrintable(text));
}

// Two sources decide the port. A "hostRs" that is not blank gives the name, and the table's rate
// then applies whatever the connection type. Without it the name stays the default, and the
// table's rate applies only with type 1.
void TestFscBusSettings::hostSerialPort_data()
{
    QTest::addColumn<QVariantMap>("content");
    QTest::addColumn<int>("connectionType");
    QTest::addColumn<uint>("tableBaudrate");
    QTest::addColumn<QString>("portName");
    QTest::addColumn<int>("baudrate");

    // The defaults are asked for and not written out, so the rows stay right if they change.
    const qtkit::Rs232PortSettings defaults = core::HostRs232InterfaceSettings().portSettings();
    QTest::newRow("hostRs wins whatever the type")
            << QVariantMap {{QStringLiteral("hostRs"), QStringLiteral("/dev/pts/7")}} << 0
            << 115200u << "/dev/pts/7" << 115200;
    QTest::newRow("hostRs with serial type")
            << QVariantMap {{QStringLiteral("hostRs"), QStringLiteral("COM12")}} << 1 << 9600u
            << "COM12" << 9600;
    QTest::newRow("table type 1 sets only the rate")
            << QVariantMap() << 1 << 57600u << defaults.portName() << 57600;
    // With type 0 the 57600 in the table is passed over and the default rate stays.
    QTest::newRow("table type 0 keeps the defaults")
            << QVariantMap() << 0 << 57600u << defaults.portName() << defaults.baudRate();
    QTest::newRow("empty hostRs counts as absent")
            << QVariantMap {{QStringLiteral("hostRs"), QStringLiteral("")}} << 0 << 57600u
            << defaults.portName() << defaults.baudRate();
    QTest::newRow("blank hostRs with serial type")
            << QVariantMap {{QStringLiteral("hostRs"), QStringLiteral("  ")}} << 1 << 19200u
            << defaults.portName() << 19200;
}

void TestFscBusSettings::hostSerialPort()
{
    QFETCH(QVariantMap, content);
    QFETCH(int, connectionType);
    QFETCH(uint, tableBaudrate);
    QFETCH(QString, portName);
    QFETCH(int, baudrate);
    // Written before the settings are asked for the port, since the rate is read from the stored
    // table.
    writeDevicesTable(connectionType, tableBaudrate);
    const qtkit::Rs232PortSettings port = settingsWith(content).hostRsSettings().portSettings();
    QCOMPARE(port.portName(), portName);
    QCOMPARE(port.baudRate(), baudrate);
}

void TestFscBusSettings::virtualHostPortOpensByItsLink()
{
    const QString folder = qtkit::VirtualSerialPorts::folder();
    QVERIFY(QDir().mkpath(folder));
    const QString link = folder + QStringLiteral("/COM21");
    // QFile::link fails when the name is taken, so a link left by a broken-off run is removed
    // first.
    QFile::remove(link);
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    const QString portName = settingsWith({{QStringLiteral("hostRs"), QStringLiteral("COM21")}})
                                     .hostRsSettings()
                                     .portSettings()
                                     .portName();
    // Removed before the comparison, because a failed QCOMPARE returns at once and would leave the
    // link behind. The expected name is the path of the link itself and not the device it points
    // to.
    QFile::remove(link);
    QCOMPARE(portName, link);
}

void TestFscBusSettings::tablesByNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("exists");
    for (int number = 0; number <= 20; ++number) {
        // The numbers that have a table. The loop goes from 0 to 20, so the gaps between them and
        // both ends are tried as well.
        const bool exists = QList<int> {2, 3, 4, 6, 7, 9, 12, 13, 14, 17, 19}.contains(number);
        QTest::addRow("table %d", number) << number << exists;
    }
}

void TestFscBusSettings::tablesByNumber()
{
    QFETCH(int, number);
    QFETCH(bool, exists);
    const QSharedPointer<core::ZunderSettingsTable> table = FscBusSettings::table(number);
    QCOMPARE(!table.isNull(), exists);
    // Guards against a number that leads to the wrong table.
    if (table)
        QCOMPARE(table->tableNumber(), number);
}

// The number belongs to a known table, and with no file at all tablesByNumber gets an object for
// it. The null here therefore comes from content that cannot be read.
void TestFscBusSettings::unreadableTableIsNull()
{
    core::FrDevicesSettingsTable devices;
    QFile file(devices.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02 not a table \xff");
    // Closed so that the bytes are on the disk before the table is read.
    file.close();
    QVERIFY(FscBusSettings::table(core::FrDevicesSettingsTable::NUMBER).isNull());
}

QTEST_GUILESS_MAIN(TestFscBusSettings)
#include "tst_fscbussettings.moc"
