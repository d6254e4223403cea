// Entering and leaving the register's modes with cashier passwords.

#include "emulationfixture.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscmodeswitch.h"

#include "vorncore/frpasswords.h"
#include "vornframe/frprotocol.h"
#include "zunderclient/cashier.h"

#include <QTest>

#include <memory>

namespace {

// The default password table has cashier 1 with password 58.
constexpr quint32 DEFAULT_PASSWORD = 58;

// Loads the stored table before changing it, so the default cashier survives the save. A failed
// QVERIFY here returns only from this helper; the calling test runs on, already marked as failed.
void addCashier(int number, quint32 password, const QString &name)
{
    core::FrPasswords passwords;
    passwords.load();
    passwords.setValue(number, core::FrPasswords::Password, password);
    passwords.setValue(number, core::FrPasswords::Name, name);
    QVERIFY(passwords.save());
}

// The cashier is an in-out argument: a successful entry fills it in, and the tests inspect it
// afterwards.
quint8 enter(core::Cashier &cashier, quint8 mode, quint32 password)
{
    return FscModeSwitch::setMode(cashier, mode, password, nullptr, nullptr);
}

} // namespace

class TestModeSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void enterWithPassword();
    void enterWithWrongPassword();
    void enterCurrentModeChecksNothing();
    void enterFromAnotherModeIsLocked();
    void enterFromFactoryNumberSubMode();
    void enterNoSuchMode_data();
    void enterNoSuchMode();
    void enterSelectModeLeaves();
    void exitKeepsCashier();
    void exitByState_data();
    void exitByState();

private:
    std::unique_ptr<EmulationFixture> m_fixture;
};

void TestModeSwitch::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestModeSwitch::cleanup()
{
    m_fixture.reset();
}

void TestModeSwitch::enterWithPassword()
{
    // The cashier has to be saved before the entry, because the entry is given only a password and
    // must find number and name from it.
    addCashier(3, 1234, QStringLiteral("Иванова"));
    core::Cashier cashier;
    QCOMPARE(enter(cashier, 1, 1234), quint8(0));
    // The mode number goes into the high half of the state byte: mode 1 gives 0x10, mode 4 gives
    // 0x40.
    QCOMPARE(EmulationFixture::state(), quint8(0x10));
    QCOMPARE(FscDeviceState::snapshot().cashierNumber(), quint8(3));
    QCOMPARE(cashier.number(), quint8(3));
    QCOMPARE(cashier.name(), QStringLiteral("Иванова"));
}

void TestModeSwitch::enterWithWrongPassword()
{
    core::Cashier cashier;
    QCOMPARE(enter(cashier, 4, 1111), FrResult::WrongPassword);
    QCOMPARE(EmulationFixture::state(), quint8(0x00));
    QVERIFY(!cashier.isValid());
}

// Entering the mode already active succeeds with a password that belongs to nobody, and must leave
// the cashier of the first entry in place.
void TestModeSwitch::enterCurrentModeChecksNothing()
{
    core::Cashier cashier;
    QCOMPARE(enter(cashier, 1, DEFAULT_PASSWORD), quint8(0));
    const core::Cashier entered = cashier;
    QCOMPARE(enter(cashier, 1, 999999), quint8(0));
    QCOMPARE(cashier, entered);
    QCOMPARE(EmulationFixture::state(), quint8(0x10));
}

void TestModeSwitch::enterFromAnotherModeIsLocked()
{
    core::Cashier cashier;
    QCOMPARE(enter(cashier, 1, DEFAULT_PASSWORD), quint8(0));
    // The password is right, so the refusal is due to the active mode alone; the register has to
    // be left first.
    QCOMPARE(enter(cashier, 2, DEFAULT_PASSWORD), FrResult::ModeLocked);
    QCOMPARE(EmulationFixture::state(), quint8(0x10));
}

void TestModeSwitch::enterFromFactoryNumberSubMode()
{
    // In 0x51 exitMode() refuses to leave, as exitByState() checks, yet another mode can be
    // entered directly from here.
    EmulationFixture::setState(0x51);
    core::Cashier cashier;
    QCOMPARE(enter(cashier, 4, DEFAULT_PASSWORD), quint8(0));
    QCOMPARE(EmulationFixture::state(), quint8(0x40));
}

// Modes 1 to 7 are the numbers below these rows. 16 is worth its own row: moved into the high half
// of a byte it would wrap to 0x00 and look like no mode at all.
void TestModeSwitch::enterNoSuchMode_data()
{
    QTest::addColumn<quint8>("mode");
    QTest::newRow("8") << quint8(8);
    QTest::newRow("15") << quint8(15);
    QTest::newRow("16") << quint8(16);
    QTest::newRow("255") << quint8(255);
}

void TestModeSwitch::enterNoSuchMode()
{
    QFETCH(quint8, mode);
    core::Cashier cashier;
    QCOMPARE(enter(cashier, mode, DEFAULT_PASSWORD), FrResult::ModeLocked);
    QCOMPARE(EmulationFixture::state(), quint8(0x00));
    QVERIFY(!cashier.isValid());
    // The register stays usable.
    QCOMPARE(enter(cashier, 2, DEFAULT_PASSWORD), quint8(0));
    QCOMPARE(FscModeSwitch::exitMode(nullptr, nullptr), quint8(0));
}

void TestModeSwitch::enterSelectModeLeaves()
{
    core::Cashier cashier;
    QCOMPARE(enter(cashier, 1, DEFAULT_PASSWORD), quint8(0));
    // Mode 0 acts as an exit and needs no password: 0 is passed here, and both the state and the
    // stored cashier number are cleared.
    QCOMPARE(enter(cashier, 0, 0), quint8(0));
    QCOMPARE(EmulationFixture::state(), quint8(0x00));
    QCOMPARE(FscDeviceState::snapshot().cashierNumber(), quint8(0));
}

// Leaving clears the register's cashier number but not the caller's object. The second exit shows
// that leaving with no mode entered also succeeds.
void TestModeSwitch::exitKeepsCashier()
{
    core::Cashier cashier;
    QCOMPARE(enter(cashier, 4, DEFAULT_PASSWORD), quint8(0));
    QCOMPARE(FscModeSwitch::exitMode(nullptr, nullptr), quint8(0));
    QCOMPARE(cashier.number(), quint8(1));
    QCOMPARE(FscModeSwitch::exitMode(nullptr, nullptr), quint8(0));
}

// Covers all 240 states from 0x10 to 0xFF, with the busy ones listed as those that must refuse to
// be left. The counter is an int, as a quint8 could not pass 0xFF to end the loop.
void TestModeSwitch::exitByState_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<bool>("busy");
    QSet<int> busy = {0x22, 0x32, 0x36, 0x51, 0x71, 0x75, 0x76, 0x77, 0x79, 0x7A, 0x7B, 0x7C};
    for (int s = 0x14; s <= 0x1F; ++s)
        busy << s;
    for (int s = 0x7E; s <= 0xFF; ++s)
        busy << s;
    for (int s = 0x10; s <= 0xFF; ++s) {
        QTest::addRow("0x%02x", s) << quint8(s) << busy.contains(s);
    }
}

void TestModeSwitch::exitByState()
{
    QFETCH(quint8, state);
    QFETCH(bool, busy);
    EmulationFixture::setState(state);
    // A number other than 0 is stored first, so that the 0 expected after a successful exit shows
    // it was really cleared.
    FscDeviceState::snapshot().setCashierNumber(2);
    const quint8 result = FscModeSwitch::exitMode(nullptr, nullptr);
    if (busy) {
        QCOMPARE(result, FrResult::NotInThisMode);
        QCOMPARE(EmulationFixture::state(), state);
    } else {
        QCOMPARE(result, quint8(0));
        QCOMPARE(EmulationFixture::state(), quint8(0x00));
        // The original state is put back before the number is read, so the check does not depend
        // on the register being in state 0x00.
        EmulationFixture::setState(state);
        QCOMPARE(FscDeviceState::snapshot().cashierNumber(), quint8(0));
    }
}

QTEST_GUILESS_MAIN(TestModeSwitch)
#include "tst_modeswitch.moc"
