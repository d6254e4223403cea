/*
 * Checks a device state whose values are snapshots of one process-wide current state: a setter
 * changes the value it is called on and writes the same member to the current state, while
 * snapshots taken earlier keep what they had. That state and the stored printer error outlive a
 * test function, so init() puts both back before each run and the checks rely on that starting
 * point. Two helpers set up the harder cases: one makes a value and the current state disagree,
 * the other stores a known printer error mask that the flag getters take into account. The last
 * test takes snapshots on several threads while another thread writes.
 */
#include "frtasks/fscdevicestate.h"

#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "slipprint/txtprintererror.h"
#include "taxpapers/cycledata.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/zundersettingstable.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// The registration map goes in first, so a key that is also in `more` takes its value from `more`.
// toBeutyMap() writes the long key names, and the false passed to setMap() selects that same set;
// with true the registration keys would not be recognised.
FscFullState fullStateWith(const fiscal::RegData &regData, const QVariantMap &more = QVariantMap())
{
    QVariantMap map = regData.toBeutyMap();
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        map.insert(it.key(), it.value());
    FscFullState state;
    state.setMap(map, false);
    return state;
}

// Arguments left out become 0 and empty text, the values that the identity getters treat as blank
// when they look at the current state.
fiscal::RegData regData(const QString &serial, quint16 model = 0, const QString &modelName = {},
                        const QString &version = {})
{
    fiscal::RegData data;
    data.setCashBoxSerial(serial);
    data.setModel(model);
    data.setModelName(modelName);
    data.setVersion(version);
    return data;
}

// A snapshot whose own full state is `own` while the current state holds `current`.
FscDeviceState valueAgainstCurrent(const FscFullState &own, const FscFullState &current)
{
    // The order matters because setFullState(own) also writes `own` to the current state. The
    // second setter must come last: it replaces the current full state and leaves the one inside
    // `value` alone. The other way round, both would end up holding `own`.
    FscDeviceState value = FscDeviceState::snapshot();
    value.setFullState(own);
    FscDeviceState other = FscDeviceState::snapshot();
    other.setFullState(current);
    return value;
}

// The old object is removed first, so an error from an earlier call cannot remain. Having no
// object is a different case from an object with no error bits: with zero flag words the state
// flags read 0x43 in the first case and 0x4B in the second.
void publishPrinterError(bool present, int errorBits)
{
    bus::SharedObjectsStorage storage;
    storage.remove(frprint::TxtPrinterError::OBJECT_NAME);
    if (!present)
        return;
    bus::RelaydObject object;
    object.setName(frprint::TxtPrinterError::OBJECT_NAME);
    object.setContent(frprint::TxtPrinterError(errorBits, QString()).toMap());
    object.setDateTime(QDateTime::currentDateTime());
    object.genUid();
    storage.store(object);
}

} // namespace

// Qt Test calls initTestCase() once and init() before each test function and each data row. Slots
// ending in `_data` are not run as tests; they fill the table for the slot whose name they extend.
class TestFscDeviceState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void startsInTheSelectMode();
    void cashierNumberAsReported_data();
    void cashierNumberAsReported();
    void modeAndState();
    void settersWriteThrough();
    void settersTouchOnlyTheirMember();
    void setCurrentWritesEveryMember();
    void serialNumber_data();
    void serialNumber();
    void identityFallsBack_data();
    void identityFallsBack();
    void printerFlags_data();
    void printerFlags();
    void cycleData_data();
    void cycleData();
    void cashboxNumberFromTable2();
    void snapshotsFromManyThreadsStayWhole();

private:
    // A member rather than a local, because the directory must still exist when a later test saves
    // a table; QTemporaryDir deletes it on destruction.
    QTemporaryDir m_tables;
};

void TestFscDeviceState::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none runs without a usable tables
    // directory.
    QVERIFY(m_tables.isValid());
    core::ZunderSettingsTable::setTablesPath(m_tables.path());
}

void TestFscDeviceState::init()
{
    // Data rows need this as much as whole tests do, since a row's setters leave their values in
    // the current state. With no printer error stored, the state flags start from the plain 0x43
    // that settersTouchOnlyTheirMember() counts on.
    FscDeviceState::setCurrent(FscDeviceState());
    publishPrinterError(false, 0);
}

void TestFscDeviceState::startsInTheSelectMode()
{
    const FscDeviceState state = FscDeviceState::snapshot();
    // In mode 0 the cashier number reads 0 whatever is stored, so the cashier check below does not
    // by itself show that the stored number was reset.
    QCOMPARE(state.mode(), 0);
    QCOMPARE(state.subMode(), 0);
    QCOMPARE(state.cashierNumber(), quint8(0));
    QCOMPARE(state.fullState(), FscFullState());
    QVERIFY(state == FscDeviceState());
}

// The high four bits of the state are the mode and the low four the sub-mode. The stored cashier 5
// shows in modes 1 to 4 unless the sub-mode is 1, and reads 0 in the other modes listed. So 0x12
// gives 5, 0x11 gives 0 and 0x50 gives 0.
void TestFscDeviceState::cashierNumberAsReported_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("reported");
    QTest::newRow("select") << 0x00 << 0;
    QTest::newRow("registration") << 0x10 << 5;
    QTest::newRow("registration sub-mode 1") << 0x11 << 0;
    QTest::newRow("registration sub-mode 2") << 0x12 << 5;
    QTest::newRow("registration sub-mode 4") << 0x14 << 5;
    QTest::newRow("x report") << 0x20 << 5;
    QTest::newRow("z report") << 0x30 << 5;
    QTest::newRow("programming") << 0x40 << 5;
    QTest::newRow("programming sub-mode 1") << 0x41 << 0;
    QTest::newRow("factory number") << 0x50 << 0;
    QTest::newRow("factory number sub-mode 1") << 0x51 << 0;
    QTest::newRow("fiscal storage") << 0x60 << 0;
    QTest::newRow("additional") << 0x70 << 0;
}

void TestFscDeviceState::cashierNumberAsReported()
{
    QFETCH(int, state);
    QFETCH(int, reported);
    FscDeviceState device = FscDeviceState::snapshot();
    // Here the state is set before the cashier, while settersWriteThrough() stores the cashier in
    // mode 0 and changes mode afterwards. Both orders work because the number is hidden when it is
    // read, not dropped when it is stored.
    device.setState(quint8(state));
    device.setCashierNumber(5);
    QCOMPARE(int(device.cashierNumber()), reported);
    QCOMPARE(int(FscDeviceState::snapshot().cashierNumber()), reported);
}

void TestFscDeviceState::modeAndState()
{
    FscDeviceState device = FscDeviceState::snapshot();
    device.setState(0x14);
    QCOMPARE(device.mode(), 1);
    QCOMPARE(device.subMode(), 4);
    // Setting a mode clears the sub-mode even if that mode is already active: 0x14 becomes 0x10.
    // Code that wants to keep the sub-mode has to go through setState().
    device.setMode(1);
    QCOMPARE(device.state(), quint8(0x10));
    device.setState(0x14);
    QCOMPARE(FscDeviceState::snapshot().state(), quint8(0x14));
    device.setMode(7);
    QCOMPARE(FscDeviceState::snapshot().state(), quint8(0x70));
}

void TestFscDeviceState::settersWriteThrough()
{
    // Taken before the changes, to show that a snapshot does not follow the current state: it
    // still reads mode 0 and an empty full state at the end.
    const FscDeviceState older = FscDeviceState::snapshot();
    FscDeviceState changed = FscDeviceState::snapshot();
    changed.setCashierNumber(5);
    changed.setMode(2);
    QCOMPARE(changed.cashierNumber(), quint8(5));
    QCOMPARE(FscDeviceState::snapshot().cashierNumber(), quint8(5));
    QCOMPARE(older.cashierNumber(), quint8(0));
    QCOMPARE(older.mode(), 0);

    const FscFullState full
            = fullStateWith(regData(QStringLiteral("77")), {{QStringLiteral("cycleNumber"), 9}});
    changed.setFullState(full);
    QCOMPARE(changed.fullState(), full);
    QCOMPARE(FscDeviceState::snapshot().fullState(), full);
    QCOMPARE(FscDeviceState::snapshot().regData().cashBoxSerial(), QStringLiteral("77"));
    QCOMPARE(older.fullState(), FscFullState());
}

void TestFscDeviceState::settersTouchOnlyTheirMember()
{
    FscDeviceState first = FscDeviceState::snapshot();
    FscDeviceState second = FscDeviceState::snapshot();
    // Both values were taken in mode 0 with cashier 0. If a setter wrote its whole value back,
    // `second` would return the mode to 0 when it sets the cashier; the current mode staying 4
    // shows that just one member is written.
    first.setMode(4);
    second.setCashierNumber(3);
    second.setStateFlagWord(0x100);
    first.setCodeFlagWord(0x4);
    const FscFullState full = fullStateWith(regData(QStringLiteral("1")));
    second.setFullState(full);

    const FscDeviceState now = FscDeviceState::snapshot();
    QCOMPARE(now.mode(), 4);
    QCOMPARE(now.cashierNumber(), quint8(3));
    // 0x143 is the word 0x100 joined with 0x43, which is present even when the word is 0.
    QCOMPARE(now.stateFlags(), 0x143);
    QCOMPARE(now.stateCodeFlags(), 0x4);
    QCOMPARE(now.fullState(), full);
    // The full state of a setter's own value is untouched by the other's change.
    QCOMPARE(first.fullState(), FscFullState());
}

void TestFscDeviceState::setCurrentWritesEveryMember()
{
    FscDeviceState wanted;
    wanted.setState(0x12);
    wanted.setCashierNumber(9);
    // The setters on `wanted` have already written 0x12 and 9 to the current state. Without this
    // reset the inequality below would fail, and the equality after it would hold even if
    // setCurrent() did nothing.
    FscDeviceState::setCurrent(FscDeviceState());
    QVERIFY(FscDeviceState::snapshot() != wanted);
    FscDeviceState::setCurrent(wanted);
    QVERIFY(FscDeviceState::snapshot() == wanted);
}

void TestFscDeviceState::serialNumber_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("current");
    QTest::addColumn<qint64>("expected");
    // Sixteen digits is the upper edge: this number is returned, and the next one up, in the
    // following row, gives 0 although it would fit in a qint64.
    QTest::newRow("sixteen nines") << ""
                                   << "9999999999999999" << Q_INT64_C(9999999999999999);
    QTest::newRow("ten to the sixteenth") << ""
                                          << "10000000000000000" << qint64(0);
    QTest::newRow("letters") << ""
                             << "12AB34" << qint64(0);
    QTest::newRow("negative") << ""
                              << "-42" << qint64(-42);
    QTest::newRow("current wins") << "111"
                                  << "222" << qint64(222);
    // Text made of spaces counts as missing, so the value's own serial 123 is used. A current
    // serial with content takes precedence, as the row above shows with 222 over 111.
    QTest::newRow("blank current falls back") << "123"
                                              << "   " << qint64(123);
    QTest::newRow("both empty") << ""
                                << "" << qint64(0);
    QTest::newRow("own not a number") << "x1"
                                      << "" << qint64(0);
}

void TestFscDeviceState::serialNumber()
{
    QFETCH(QString, own);
    QFETCH(QString, current);
    QFETCH(qint64, expected);
    const FscDeviceState value
            = valueAgainstCurrent(fullStateWith(regData(own)), fullStateWith(regData(current)));
    QCOMPARE(value.serialNumber(), expected);
}

void TestFscDeviceState::identityFallsBack_data()
{
    QTest::addColumn<int>("ownModel");
    QTest::addColumn<int>("currentModel");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("ownText");
    QTest::addColumn<QString>("currentText");
    QTest::addColumn<QString>("text");
    // A current model of 0 or 256 gives way to the value's own model, while 200 and 255 are taken
    // as they are. The own model is not held to that range: 300 comes back whole.
    QTest::newRow("current model 0") << 300 << 0 << 300 << ""
                                     << ""
                                     << "";
    QTest::newRow("current model 200") << 300 << 200 << 200 << ""
                                       << ""
                                       << "";
    QTest::newRow("current model 256") << 7 << 256 << 7 << ""
                                       << ""
                                       << "";
    QTest::newRow("current model 255") << 7 << 255 << 255 << ""
                                       << ""
                                       << "";
    QTest::newRow("current text trimmed") << 0 << 0 << 0 << " own "
                                          << "  cur "
                                          << "cur";
    // Trimming applies to the current text only. Two spaces trim to nothing, so the own text is
    // returned with its surrounding spaces kept.
    QTest::newRow("blank current text, own untrimmed") << 0 << 0 << 0 << " own "
                                                       << "  "
                                                       << " own ";
}

void TestFscDeviceState::identityFallsBack()
{
    QFETCH(int, ownModel);
    QFETCH(int, currentModel);
    QFETCH(int, model);
    QFETCH(QString, ownText);
    QFETCH(QString, currentText);
    QFETCH(QString, text);
    const FscDeviceState value = valueAgainstCurrent(
            fullStateWith(regData({}, quint16(ownModel), ownText, ownText)),
            fullStateWith(regData({}, quint16(currentModel), currentText, currentText)));
    QCOMPARE(int(value.model()), model);
    QCOMPARE(value.modelName(), text);
    QCOMPARE(value.version(), text);
}

void TestFscDeviceState::printerFlags_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("errorBits");
    QTest::addColumn<uint>("stateWord");
    QTest::addColumn<uint>("codeWord");
    QTest::addColumn<int>("stateFlags");
    QTest::addColumn<int>("codeFlags");
    // 0x43 is set in each row. With an object stored, 0x08 and 0x20 of the state word are decided
    // by the error bits: no errors give 0x43 | 0x08 = 0x4B, and 0x802 gives 0x43 | 0x20 = 0x63.
    // With no object, those two bits come from the word, so 0x28 gives 0x6B.
    QTest::newRow("no object") << false << 0 << 0u << 0u << 0x43 << 0;
    QTest::newRow("no object keeps 0x08 and 0x20") << false << 0 << 0x28u << 0x1Fu << 0x6B << 0x1F;
    QTest::newRow("no errors") << true << 0 << 0u << 0u << 0x4B << 0;
    // A stored object also decides code bits 0x01, 0x02, 0x08 and 0x10, so of the word 0x1F only
    // 0x04 is left. The rows below show which error bit raises which of them; several errors can
    // share one, as 0x004 and 0x040 do.
    QTest::newRow("no errors clear code bits") << true << 0 << 0x20u << 0x1Fu << 0x4B << 0x04;
    QTest::newRow("no paper, cover open") << true << (0x002 | 0x800) << 0u << 0u << 0x63 << 0x11;
    QTest::newRow("no paper clears 0x08") << true << 0x002 << 0x08u << 0u << 0x43 << 0x01;
    QTest::newRow("error 0x001") << true << 0x001 << 0u << 0u << 0x4B << 0x02;
    QTest::newRow("error 0x400") << true << 0x400 << 0u << 0u << 0x4B << 0x02;
    QTest::newRow("error 0x010") << true << 0x010 << 0u << 0u << 0x4B << 0x08;
    QTest::newRow("error 0x004") << true << 0x004 << 0u << 0u << 0x4B << 0x10;
    QTest::newRow("error 0x040") << true << 0x040 << 0u << 0u << 0x4B << 0x10;
    QTest::newRow("other word bits stay") << true << 0 << 0x300u << 0x300u << 0x34B << 0x300;
}

void TestFscDeviceState::printerFlags()
{
    QFETCH(bool, present);
    QFETCH(int, errorBits);
    QFETCH(uint, stateWord);
    QFETCH(uint, codeWord);
    QFETCH(int, stateFlags);
    QFETCH(int, codeFlags);
    publishPrinterError(present, errorBits);
    FscDeviceState device = FscDeviceState::snapshot();
    device.setStateFlagWord(stateWord);
    device.setCodeFlagWord(codeWord);
    QCOMPARE(device.stateFlags(), stateFlags);
    QCOMPARE(device.stateCodeFlags(), codeFlags);
}

void TestFscDeviceState::cycleData_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<int>("flags");
    const QString closed = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)).toString(Qt::RFC2822Date);
    QTest::newRow("open shift") << QVariantMap {{QStringLiteral("cycleNumber"), 12}} << 0;
    QTest::newRow("closed shift") << QVariantMap {{QStringLiteral("cycleNumber"), 12},
                                                  {QStringLiteral("cycleClosed"), closed}}
                                  << 1;
}

// The flag follows from the closing date: a map without `cycleClosed` gives 0 and one with it
// gives 1. The remaining keys are the same for both rows and are added to the fetched copy here.
void TestFscDeviceState::cycleData()
{
    QFETCH(QVariantMap, map);
    QFETCH(int, flags);
    map.insert(QStringLiteral("cash"), 1050);
    map.insert(QStringLiteral("introductions"), 70001);
    map.insert(QStringLiteral("introductionsSum"), 300);
    map.insert(QStringLiteral("payouts"), 3);
    map.insert(QStringLiteral("payoutsSum"), 200);
    map.insert(QStringLiteral("lastCheckNumber"), 44);
    map.insert(QStringLiteral("cycleOpened"),
               QDateTime(QDate(2024, 1, 1), QTime(9, 0)).toString(Qt::RFC2822Date));
    FscDeviceState device = FscDeviceState::snapshot();
    device.setFullState(fullStateWith(fiscal::RegData(), map));

    const fiscal::CycleData data = device.cycleData();
    QCOMPARE(int(data.flags()), flags);
    QCOMPARE(data.number(), quint16(12));
    QCOMPARE(data.cash(), qtkit::FixNumber(100, qint64(1050)));
    // The count is cut to 16 bits on the way into the cycle data, so 70001 arrives as 70001 -
    // 65536 = 4465.
    QCOMPARE(data.introductions(), quint16(70001 & 0xFFFF));
    QCOMPARE(data.introductionsSumm(), qtkit::FixNumber(100, qint64(300)));
    QCOMPARE(data.payouts(), quint16(3));
    QCOMPARE(data.payoutsSumm(), qtkit::FixNumber(100, qint64(200)));
    QCOMPARE(data.lastCheckNumber(), quint16(44));
    QCOMPARE(data.opened(), QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    QCOMPARE(data.closed(), device.fullState().cycleClosed());
}

void TestFscDeviceState::cashboxNumberFromTable2()
{
    core::FrTypeAndModes table;
    QVERIFY(table.setValue(1, core::FrTypeAndModes::CashboxNumber, 17));
    QVERIFY(table.save());
    // cashboxNumber() is static and is given no table, so the 17 has to be saved before it is
    // asked for.
    QCOMPARE(FscDeviceState::cashboxNumber(), quint8(17));
}

// Each snapshot shows one moment: a writer that changes the whole full state while
// readers copy it never lets a reader see half of one and half of another.
void TestFscDeviceState::snapshotsFromManyThreadsStayWhole()
{
    // `a` and `b` differ in each field set here, so a mixture of the two equals neither.
    const FscFullState a = fullStateWith(
            regData(QStringLiteral("1111"), 1, QStringLiteral("A"), QStringLiteral("A")),
            {{QStringLiteral("cycleNumber"), 1}});
    const FscFullState b = fullStateWith(
            regData(QStringLiteral("2222"), 2, QStringLiteral("B"), QStringLiteral("B")),
            {{QStringLiteral("cycleNumber"), 2}});
    std::atomic<bool> done {false};
    std::atomic<int> torn {0};
    QList<QThread *> readers;
    for (int i = 0; i < 3; ++i) {
        // The lambda holds references to locals of this function, so the threads must have
        // finished before it returns. Readers only count mismatches, and the result is compared on
        // the main thread once they are done.
        readers << QThread::create([&] {
            while (!done) {
                const FscFullState seen = FscDeviceState::snapshot().fullState();
                // The empty state is accepted too, because a reader may run before the first
                // write.
                if (seen != a && seen != b && seen != FscFullState())
                    ++torn;
            }
        });
        readers.last()->start();
    }
    for (int i = 0; i < 2000; ++i)
        FscDeviceState::snapshot().setFullState(i % 2 ? a : b);
    // Must come before the waits, as the readers loop until they see it. Each thread is then
    // waited for before it is deleted, since destroying a running QThread is a fatal error.
    done = true;
    for (QThread *reader : readers) {
        reader->wait();
        delete reader;
    }
    QCOMPARE(torn.load(), 0);
}

QTEST_GUILESS_MAIN(TestFscDeviceState)
#include "tst_fscdevicestate.moc"
