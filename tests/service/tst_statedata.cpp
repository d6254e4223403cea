// The device state record that answers 0x3F, and the register's identity.

#include "emulationfixture.h"

#include "frtasks/fscdevicestate.h"
#include "fscbussettings.h"
#include "kovarvornvalueformatterimpl.h"

#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/regdata.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/vornvalueformatter.h"

#include <QTest>

#include <memory>

namespace {

// The serial reaches the record by way of the full state: a RegData with just the serial set is
// turned into its map and handed to the fixture, so record() has to be called afterwards.
void setSerial(const QString &serial)
{
    fiscal::RegData regData;
    regData.setCashBoxSerial(serial);
    EmulationFixture::setFullState(regData.toBeutyMap());
}

// A fixed moment makes bytes 2 to 7 predictable: 9 March 2025, 07:05:03 has to come out as 25 03
// 09 07 05 03. The one-digit parts show that a leading zero is kept.
QByteArray record()
{
    return KovarVornValueFormatterImpl::stateData(FscDeviceState::snapshot(),
                                                  QDateTime(QDate(2025, 3, 9), QTime(7, 5, 3)));
}

// Uses the object name that init() removes, so settings stored by one test do not reach the next.
void storeBusSettings(const QVariantMap &content)
{
    bus::RelaydObject object;
    object.setName(QStringLiteral("settings.zunder"));
    object.setContent(content);
    object.setDateTime(QDateTime::currentDateTime());
    object.genUid();
    bus::SharedObjectsStorage().store(object);
}

} // namespace

// The identity (model, name, version) is held statically by VornValueFormatter and outlives a test
// function, so init() sets it anew. The tests then change one source of the record, build it and
// compare the slice that the source feeds.
class TestStateData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void fieldByField();
    void recordOfNowWithIdentity();
    void serialCutToEightDigits_data();
    void serialCutToEightDigits();
    void versionCharacters_data();
    void versionCharacters();
    void shiftField_data();
    void shiftField();
    void refreshFillsMissingIdentity();
    void refreshKeepsCompleteIdentity();

private:
    std::unique_ptr<EmulationFixture> m_fixture;
};

void TestStateData::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    // A failed check in init() keeps the test function itself from running.
    QVERIFY(m_fixture->isValid());
    core::VornValueFormatter::setKktModel(200);
    core::VornValueFormatter::setKktName(QStringLiteral("КЕССА-01-ФА"));
    core::VornValueFormatter::setKktVersion(QStringLiteral("0001000001"));
    bus::SharedObjectsStorage().remove(QStringLiteral("settings.zunder"));
}

// Without this reset the assignment in init() would construct the next fixture before the old one
// is destroyed.
void TestStateData::cleanup()
{
    m_fixture.reset();
}

void TestStateData::fieldByField()
{
    core::FrTypeAndModes table2;
    table2.setValue(1, core::FrTypeAndModes::CashboxNumber, 12);
    // The table object is not handed to record(); saving it is what makes the 12 reach the record.
    QVERIFY(table2.save());
    fiscal::RegData regData;
    regData.setCashBoxSerial(QStringLiteral("1234567890"));
    // Serial, check number and shift go into one map, so a single full state carries them
    // together.
    QVariantMap full = regData.toBeutyMap();
    full.insert(QStringLiteral("lastCheckNumber"), 41);
    full.insert(QStringLiteral("cycleNumber"), 7);
    EmulationFixture::setFullState(full);
    EmulationFixture::setState(0x12);
    // record() takes its own snapshot() later and still sees this number, so the setter works on
    // shared state and not on a private copy.
    FscDeviceState::snapshot().setCashierNumber(3);

    const QByteArray data = record();

    QCOMPARE(data.size(), KovarVornValueFormatterImpl::STATE_DATA_SIZE);
    QCOMPARE(data.mid(0, 1), bytes({0x03})); // cashier, BCD
    // Binary 12 is 0x0C; a BCD field would hold 0x12 here.
    QCOMPARE(data.mid(1, 1), bytes({12})); // cashbox number, binary
    QCOMPARE(data.mid(2, 3), bytes({0x25, 0x03, 0x09})); // year, month, day
    QCOMPARE(data.mid(5, 3), bytes({0x07, 0x05, 0x03})); // hour, minute, second
    QCOMPARE(data.mid(8, 1), bytes({0x43})); // flags without a published printer state
    // Ten digits do not fit into four BCD bytes: the first eight stay and "90" is dropped.
    QCOMPARE(data.mid(9, 4), bytes({0x12, 0x34, 0x56, 0x78})); // serial
    QCOMPARE(data.mid(13, 1), bytes({200})); // model
    QCOMPARE(data.mid(14, 2), QByteArray("01")); // version
    // The halves of the state 0x12 change places: mode 1 moves from the high half to the low one,
    // sub-mode 2 the other way.
    QCOMPARE(data.mid(16, 1), bytes({0x21})); // sub-mode 2, mode 1
    // The last check was 41, so the field holds 41 + 1 as BCD.
    QCOMPARE(data.mid(17, 2), bytes({0x00, 0x42})); // next check number
    // Shift 7 is the current one, so the last closed is 7 - 1 = 6.
    QCOMPARE(data.mid(19, 2), bytes({0x00, 0x06})); // last closed shift
    // The slices join without a gap, so bytes 0 to 28 are compared in full.
    QCOMPARE(data.mid(21, 8), bytes({0, 0, 0, 0, 0, 0, 0x02, 0x01}));
}

void TestStateData::recordOfNowWithIdentity()
{
    // No client has asked for the version yet: the identity comes from the bus settings.
    core::VornValueFormatter::setKktModel(0);
    KovarVornValueFormatterImpl provider;
    const QDateTime before = QDateTime::currentDateTime();
    const QByteArray data = provider.stateData();
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(data.size(), KovarVornValueFormatterImpl::STATE_DATA_SIZE);
    // Decodes one BCD byte: 0x25 gives 2 * 10 + 5 = 25. The cast to uchar keeps the shift from
    // dragging a sign along for bytes from 0x80 up.
    const auto field = [&data](int offset) {
        const uchar b = uchar(data.at(offset));
        return (b >> 4) * 10 + (b & 0x0F);
    };
    // The record has two digits for the year, so the century is added here.
    const QDateTime stated(QDate(2000 + field(2), field(3), field(4)),
                           QTime(field(5), field(6), field(7)));
    QVERIFY(stated.isValid());
    // The record has whole seconds, so the lower bound is cut to its second: with before at
    // 12:00:00.700 a correct record may say 12:00:00.
    QVERIFY(stated >= before.addMSecs(-before.time().msec()));
    QVERIFY(stated <= after);
    // init() removed the bus settings, so the model that replaces the 0 is the default.
    QCOMPARE(data.mid(13, 1), bytes({FscBusSettings::DEFAULT_KKT_MODEL}));
}

// Short serials are padded with zeros on the left. Of twelve digits the first two and the last two
// go: 123456789012 leaves 34567890. A missing or negative serial gives four zero bytes.
void TestStateData::serialCutToEightDigits_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("ten digits") << QStringLiteral("1234567890") << bytes({0x12, 0x34, 0x56, 0x78});
    QTest::newRow("twelve digits")
            << QStringLiteral("123456789012") << bytes({0x34, 0x56, 0x78, 0x90});
    QTest::newRow("three digits") << QStringLiteral("123") << bytes({0x00, 0x00, 0x01, 0x23});
    QTest::newRow("zero") << QStringLiteral("0") << bytes({0, 0, 0, 0});
    QTest::newRow("none") << QString() << bytes({0, 0, 0, 0});
    QTest::newRow("negative") << QStringLiteral("-5") << bytes({0, 0, 0, 0});
}

void TestStateData::serialCutToEightDigits()
{
    QFETCH(QString, serial);
    QFETCH(QByteArray, field);
    setSerial(serial);
    QCOMPARE(record().mid(9, 4), field);
}

// The field holds two characters, not BCD, so an empty version gives the digits "00" and not two
// zero bytes. The letters of "ab07" are passed over.
void TestStateData::versionCharacters_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("0001000001") << QStringLiteral("0001000001") << QByteArray("01");
    QTest::newRow("1203000001") << QStringLiteral("1203000001") << QByteArray("12");
    QTest::newRow("empty") << QString() << QByteArray("00");
    QTest::newRow("letters") << QStringLiteral("ab07") << QByteArray("07");
}

void TestStateData::versionCharacters()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, field);
    core::VornValueFormatter::setKktVersion(version);
    QCOMPARE(record().mid(14, 2), field);
}

// Both fields are BCD. Shift 12 with last check 999 gives next check 1000 as 10 00 and last closed
// shift 11 as 00 11. With no shift yet the closed shift stays at 0 instead of falling to -1.
void TestStateData::shiftField_data()
{
    QTest::addColumn<int>("cycleNumber");
    QTest::addColumn<int>("lastCheckNumber");
    QTest::addColumn<QByteArray>("fields");
    QTest::newRow("no shift yet") << 0 << 0 << bytes({0x00, 0x01, 0x00, 0x00});
    QTest::newRow("shift 12") << 12 << 999 << bytes({0x10, 0x00, 0x00, 0x11});
}

void TestStateData::shiftField()
{
    QFETCH(int, cycleNumber);
    QFETCH(int, lastCheckNumber);
    QFETCH(QByteArray, fields);
    EmulationFixture::setFullState({{QStringLiteral("cycleNumber"), cycleNumber},
                                    {QStringLiteral("lastCheckNumber"), lastCheckNumber}});
    QCOMPARE(record().mid(17, 4), fields);
}

void TestStateData::refreshFillsMissingIdentity()
{
    // 0x1F5 is 501 and does not fit into the one-byte model; the low byte 0xF5 is what remains.
    storeBusSettings({{QStringLiteral("vornKktModel"), 0x1F5},
                      {QStringLiteral("vornKKtName"), QStringLiteral("КЕССА-02")},
                      {QStringLiteral("vornKKtVersion"), QStringLiteral("0203000001")}});
    // Name and version are still set from init(). The missing model alone makes refresh() replace
    // all three.
    core::VornValueFormatter::setKktModel(0);

    KovarVornValueFormatterImpl().refresh();

    QCOMPARE(core::VornValueFormatter::kktModel(), uchar(0xF5));
    QCOMPARE(core::VornValueFormatter::kktName(), QStringLiteral("КЕССА-02"));
    QCOMPARE(core::VornValueFormatter::kktVersion(), QStringLiteral("0203000001"));

    // Without bus settings the defaults apply.
    bus::SharedObjectsStorage().remove(QStringLiteral("settings.zunder"));
    // This time the model is still 0xF5 and the empty name is what marks the identity as
    // incomplete.
    core::VornValueFormatter::setKktName(QString());
    KovarVornValueFormatterImpl().refresh();
    QCOMPARE(core::VornValueFormatter::kktModel(), uchar(FscBusSettings::DEFAULT_KKT_MODEL));
    QCOMPARE(core::VornValueFormatter::kktName(),
             QString::fromUtf8(FscBusSettings::DEFAULT_KKT_NAME));
    QCOMPARE(core::VornValueFormatter::kktVersion(),
             QString::fromLatin1(FscBusSettings::DEFAULT_KKT_VERSION));
}

void TestStateData::refreshKeepsCompleteIdentity()
{
    // The 7 differs from the 100 set below, so a refresh() that overwrote a complete identity
    // would show.
    storeBusSettings({{QStringLiteral("vornKktModel"), 7}});
    core::VornValueFormatter::setKktModel(100);
    KovarVornValueFormatterImpl().refresh();
    QCOMPARE(core::VornValueFormatter::kktModel(), uchar(100));
    QCOMPARE(core::VornValueFormatter::kktName(), QStringLiteral("КЕССА-01-ФА"));
}

// Nothing here draws, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestStateData)
#include "tst_statedata.moc"
