// The register values that 0x91 reads.

#include "emulationfixture.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscregisters.h"

#include "qtkit/fixnumber.h"
#include "taxpapers/check.h"
#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"
#include "vornframe/frprotocol.h"

#include <QTest>

#include <memory>

// Needed for a test data column of this type, both to add it and to fetch it.
Q_DECLARE_METATYPE(QList<FscRegisters::Adapter>)

namespace {

QVariant registerValue(int r)
{
    // Starts as a failure, so a call that does not set the error is reported. An error is merely
    // logged; the comparison in the calling test decides.
    core::FrCmd::Result error = 0xFF;
    const QVariant value = FscRegisters().value(r, error);
    if (error != 0)
        qWarning() << "register" << r << "gave error" << error;
    return value;
}

QVariantMap money(qint64 minorUnits)
{
    return qtkit::FixNumber(100, minorUnits).toMap();
}

// A shift counts as closed through the presence of "cycleClosed"; an open one has no such key. The
// tests look at the shift number and not at this date.
QVariantMap shiftState(int cycleNumber, bool closed)
{
    QVariantMap map = {{QStringLiteral("cycleNumber"), cycleNumber}};
    if (closed)
        map.insert(QStringLiteral("cycleClosed"),
                   QDateTime(QDate(2025, 3, 1), QTime(22, 0)).toString(Qt::RFC2822Date));
    return map;
}

// Stands in for a network adapter of the machine, so that the choice of addresses can be tested
// with fixed values.
FscRegisters::Adapter adapter(bool usable, const QStringList &addresses)
{
    FscRegisters::Adapter result;
    result.usable = usable;
    for (const QString &address : addresses)
        result.addresses << QHostAddress(address);
    return result;
}

} // namespace

class TestRegisters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void noSuchRegister_data();
    void noSuchRegister();
    void constants_data();
    void constants();
    void fromFullState();
    void modeAndCounters();
    void openCheckTotalsWithoutCheck();
    void shiftOpenUntilTomorrow();
    void lastClosedShift_data();
    void lastClosedShift();
    void registrationTrimmed();
    void modelVersion_data();
    void modelVersion();
    void ipAddresses_data();
    void ipAddresses();

private:
    std::unique_ptr<EmulationFixture> m_fixture;
};

// Qt Test calls this before each data row too, so no row reads the full state that another has
// set.
void TestRegisters::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestRegisters::cleanup()
{
    // Destroyed here and not by the assignment in init(), which would build the new fixture while
    // the old one still lives.
    m_fixture.reset();
}

void TestRegisters::noSuchRegister_data()
{
    QTest::addColumn<int>("r");
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    // The first number after the last register; 49 is read in ipAddresses().
    QTest::newRow("50") << 50;
    QTest::newRow("113") << 113;
}

void TestRegisters::noSuchRegister()
{
    QFETCH(int, r);
    // Starts as success, so the expected error has to come from the call itself.
    core::FrCmd::Result error = 0;
    QVERIFY(!FscRegisters().value(r, error).isValid());
    QCOMPARE(error, FrResult::WrongRegister);
}

void TestRegisters::constants_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<QVariant>("value");
    const QVariant zeroMoney = qtkit::FixNumber().toMap();
    for (int r : {1, 2, 3, 11, 12, 32, 40, 46})
        QTest::addRow("%d", r) << r << zeroMoney;
    for (int r : {6, 7, 13, 14, 15, 16, 29, 30, 31, 36, 37, 39})
        QTest::addRow("%d", r) << r << QVariant(0);
    // Unsigned zeros, kept apart from the signed ones above because constants() compares the types
    // as well.
    for (int r : {33, 34, 35, 43})
        QTest::addRow("%d", r) << r << QVariant(0u);
    for (int r : {28, 41, 42})
        QTest::addRow("%d", r) << r << QVariant(QVariantMap());
    // tst_registerlinks.cpp reads this register over TCP, where the two numbers arrive as the BCD
    // bytes 00 48 06 25.
    QTest::newRow("24") << 24
                        << QVariant(QVariantMap {{QStringLiteral("chars"), 48},
                                                 {QStringLiteral("pxs"), 625}});
    QTest::newRow("25") << 25 << QVariant(4096);
    QTest::newRow("38") << 38
                        << QVariant(QVariantMap {{QStringLiteral("flags"), 0},
                                                 {QStringLiteral("volt"), 0},
                                                 {QStringLiteral("acc"), 0}});
}

void TestRegisters::constants()
{
    QFETCH(int, r);
    QFETCH(QVariant, value);
    const QVariant read = registerValue(r);
    // The protocol core writes a value by its type.
    QCOMPARE(read.userType(), value.userType());
    QCOMPARE(read, value);
}

void TestRegisters::fromFullState()
{
    fiscal::FsLifeTimeData lifeTime;
    lifeTime.setCompletedRegistrations(2);
    lifeTime.setAvailableRegistrations(28);
    lifeTime.setExpirationDt(QDate(2027, 6, 30));
    fiscal::FsOfdTransportState transport;
    transport.setOfflineDocsCount(3);
    transport.setFirstDocDt(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));
    fiscal::FsStatus fs;
    fs.setFsNumber(QStringLiteral("9999078900001234"));
    fs.setLifeTime(lifeTime);
    fs.setTransportState(transport);
    // The count of introductions is deliberately above 16 bits, and the serial number has leading
    // zeros and a value above 32 bits.
    EmulationFixture::setFullState(
            {{QStringLiteral("cash"), 150000},
             {QStringLiteral("introductions"), 65536 + 4},
             {QStringLiteral("introductionsSum"), 20000},
             {QStringLiteral("payouts"), 2},
             {QStringLiteral("payoutsSum"), 5050},
             {QStringLiteral("fsStatus"), fs.toBeautyMap()},
             {QStringLiteral("cashBoxSerial"), QStringLiteral("00106700123456")}});

    QCOMPARE(registerValue(4), QVariant(money(20000)));
    QCOMPARE(registerValue(5), QVariant(money(5050)));
    // The count is cut to 16 bits: 65536 + 4 reads as 4.
    QCOMPARE(registerValue(8), QVariant(4));
    QCOMPARE(registerValue(9), QVariant(2));
    QCOMPARE(registerValue(10), QVariant(money(150000)));
    // The serial number is read as a number, so its leading zeros go, and it needs 64 bits.
    QCOMPARE(registerValue(22), QVariant(qlonglong(106700123456)));
    QCOMPARE(registerValue(26),
             QVariant(QVariantMap {{QStringLiteral("cur"), 2}, {QStringLiteral("av"), 28}}));
    QCOMPARE(registerValue(44), QVariant(3));
    QCOMPARE(registerValue(45), QVariant(QDateTime(QDate(2025, 3, 1), QTime(9, 15))));
    QCOMPARE(registerValue(47), QVariant(QStringLiteral("9999078900001234")));
    QCOMPARE(registerValue(48), QVariant(QDate(2027, 6, 30)));
}

void TestRegisters::modeAndCounters()
{
    fiscal::FsStatus fs;
    fs.setLastDocNumber(120);
    EmulationFixture::setFullState({{QStringLiteral("lastCheckNumber"), 41},
                                    {QStringLiteral("fsStatus"), fs.toBeautyMap()}});
    // The high half of the state byte is the mode and the low half the submode: 0x14 reads as mode
    // 1, submode 4.
    EmulationFixture::setState(0x14);
    const QVariantMap value = registerValue(19).toMap();
    QCOMPARE(value.value(QStringLiteral("mode")), QVariant(1u));
    QCOMPARE(value.value(QStringLiteral("submode")), QVariant(4u));
    QCOMPARE(value.value(QStringLiteral("state")), QVariant(0u));
    // Both counters name the document to come: 41 + 1 for the check and 120 + 1 for the fiscal
    // storage.
    QCOMPARE(value.value(QStringLiteral("num")), QVariant(42));
    QCOMPARE(value.value(QStringLiteral("docNum")), QVariant(121u));

    EmulationFixture::setFullState({{QStringLiteral("lastCheckNumber"), 65535}});
    // Unlike the count in register 8, this one goes past 16 bits without starting again at 0.
    QCOMPARE(registerValue(19).toMap().value(QStringLiteral("num")), QVariant(65536));
}

void TestRegisters::openCheckTotalsWithoutCheck()
{
    // With no check open, the register gives the totals of an empty check in their usual form, not
    // an invalid value.
    const fiscal::Check empty;
    QCOMPARE(registerValue(20),
             QVariant(QVariantMap {{QStringLiteral("sum"), empty.operationsTotal().toMap()},
                                   {QStringLiteral("balance"), empty.balance().toMap()},
                                   {QStringLiteral("renting"), empty.change().toMap()}}));
}

void TestRegisters::shiftOpenUntilTomorrow()
{
    // The closing time is reckoned from the moment of the read, one day ahead, so it is held
    // between two clock readings moved by the same day.
    const QDateTime before = QDateTime::currentDateTime();
    const QVariantMap value = registerValue(18).toMap();
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(value.value(QStringLiteral("open")), QVariant(true));
    const QDateTime closed = value.value(QStringLiteral("closed")).toDateTime();
    QVERIFY(closed >= before.addDays(1) && closed <= after.addDays(1));

    const QDateTime now = registerValue(17).toDateTime();
    QVERIFY(now >= before);
}

void TestRegisters::lastClosedShift_data()
{
    QTest::addColumn<int>("cycleNumber");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("value");
    // Without a shift the answer is 0 and not 0 - 1. An open shift 7 makes 6 the last closed one,
    // and a closed shift 7 counts itself.
    QTest::newRow("no shift yet") << 0 << false << 0;
    QTest::newRow("shift 7 open") << 7 << false << 6;
    QTest::newRow("shift 7 closed") << 7 << true << 7;
}

void TestRegisters::lastClosedShift()
{
    QFETCH(int, cycleNumber);
    QFETCH(bool, closed);
    QFETCH(int, value);
    EmulationFixture::setFullState(shiftState(cycleNumber, closed));
    QCOMPARE(registerValue(21), QVariant(value));
    // The registration data give the shift number as it is, whether the shift is open or closed.
    QCOMPARE(registerValue(27).toMap().value(QStringLiteral("cycle")), QVariant(cycleNumber));
}

void TestRegisters::registrationTrimmed()
{
    fiscal::RegData regData;
    regData.setRegDate(QDate(2024, 11, 5));
    // The values are padded with spaces as they may be stored. The register drops the spaces at
    // both ends but keeps the leading zeros of the registration number, since it stays a string.
    regData.setUserInn(QStringLiteral(" 7701234567  "));
    regData.setRegNumeber(QStringLiteral("0000000001012345  "));
    EmulationFixture::setFullState(regData.toBeutyMap());
    const QVariantMap value = registerValue(27).toMap();
    QCOMPARE(value.value(QStringLiteral("date")), QVariant(QDate(2024, 11, 5)));
    QCOMPARE(value.value(QStringLiteral("inn")), QVariant(QStringLiteral("7701234567")));
    QCOMPARE(value.value(QStringLiteral("regNumber")),
             QVariant(QStringLiteral("0000000001012345")));
}

void TestRegisters::modelVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("ver");
    QTest::addColumn<int>("subver");
    // The first two parts around the dots count and a third is dropped. A version without a dot is
    // read digit by digit, so "31" is 3 and 1 while "7" has the subversion 0. A part that is no
    // number or is empty gives 0.
    QTest::newRow("3.1") << QStringLiteral("3.1") << 3 << 1;
    QTest::newRow("10.2.5") << QStringLiteral("10.2.5") << 10 << 2;
    QTest::newRow("31") << QStringLiteral("31") << 3 << 1;
    QTest::newRow("7") << QStringLiteral("7") << 7 << 0;
    QTest::newRow("empty") << QString() << 0 << 0;
    QTest::newRow("letters") << QStringLiteral("a.b") << 0 << 0;
    QTest::newRow(".5") << QStringLiteral(".5") << 0 << 5;
}

void TestRegisters::modelVersion()
{
    QFETCH(QString, version);
    QFETCH(int, ver);
    QFETCH(int, subver);
    fiscal::RegData regData;
    regData.setModel(200);
    regData.setVersion(version);
    EmulationFixture::setFullState(regData.toBeutyMap());
    QCOMPARE(registerValue(23), QVariant(QVariantMap {{QStringLiteral("model"), 200},
                                                      {QStringLiteral("ver"), ver},
                                                      {QStringLiteral("subver"), subver}}));
}

void TestRegisters::ipAddresses_data()
{
    QTest::addColumn<QList<FscRegisters::Adapter>>("adapters");
    QTest::addColumn<QString>("value");
    QTest::newRow("none") << QList<FscRegisters::Adapter>() << QString();
    QTest::newRow("two adapters in order")
            << QList<FscRegisters::Adapter> {adapter(true, {QStringLiteral("192.168.1.20")}),
                                             adapter(true, {QStringLiteral("10.0.0.7")})}
            << QStringLiteral("192.168.1.20; 10.0.0.7");
    // The first adapter has a good address and is left out just because it is not usable; the
    // order of the others is kept.
    QTest::newRow("down and loopback adapters left out")
            << QList<FscRegisters::Adapter> {adapter(false, {QStringLiteral("192.168.1.20")}),
                                             adapter(false, {QStringLiteral("127.0.0.1")}),
                                             adapter(true, {QStringLiteral("10.0.0.7")})}
            << QStringLiteral("10.0.0.7");
    QTest::newRow("IPv6, link-local and loopback addresses left out")
            << QList<FscRegisters::Adapter> {adapter(
                       true, {QStringLiteral("fe80::1"), QStringLiteral("169.254.3.4"),
                              QStringLiteral("127.0.0.2"), QStringLiteral("2001:db8::5"),
                              QStringLiteral("172.16.0.1")})}
            << QStringLiteral("172.16.0.1");
    // The mapped form is an IPv6 address by its type, so it has to be turned into IPv4 before the
    // IPv6 ones are dropped.
    QTest::newRow("IPv4-mapped address read as IPv4")
            << QList<FscRegisters::Adapter> {adapter(true, {QStringLiteral("::ffff:10.1.2.3")})}
            << QStringLiteral("10.1.2.3");
}

void TestRegisters::ipAddresses()
{
    QFETCH(QList<FscRegisters::Adapter>, adapters);
    QFETCH(QString, value);
    QCOMPARE(FscRegisters::ipAddress(adapters), value);
    // The addresses of the machine that runs the test are unknown, so the register itself is
    // tested for its type alone: a string, even when no address is found.
    QCOMPARE(registerValue(49).userType(), int(QMetaType::QString));
}

QTEST_GUILESS_MAIN(TestRegisters)
#include "tst_registers.moc"
