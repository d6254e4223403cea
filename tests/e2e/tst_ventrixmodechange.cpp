// The configurator's own root, command controller and page base drive the real kovar over
// TCP through mode changes, with no window shown.

#include "kovarroad.h"
#include "registermode.h"
#include "roadsale.h"

#include "support/promptrecorder.h"
#include "support/recordingpage.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "settings/frportsettings.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QtTest>

namespace {

using ModeChange = RecordingPage::ModeChange;

// The controller belongs to the shared test root, not to one test, so the link opened by the first
// test is still open in the second. That is why the second expects no offer to connect.
FrCommandsController &controller()
{
    return *ventrixtest::root().commandsController();
}

} // namespace

class TestVentrixModeChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // Has to stay first, since Qt Test runs the slots in this order: it starts with no link and
    // leaves one open, with the register in mode 0.
    void linkOpenedOnDemandThenModesChange();
    void wrongPasswordIsRefusedByTheRegister();

private:
    KovarRoad m_road;
};

void TestVentrixModeChange::initTestCase()
{
    QVERIFY2(m_road.startForVentrix(), qPrintable(m_road.errorString()));
}

void TestVentrixModeChange::cleanupTestCase()
{
    // The client side stops first, so kovar is not brought down while the controller still works
    // against it.
    ventrixtest::root().stopCommandsController();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

void TestVentrixModeChange::linkOpenedOnDemandThenModesChange()
{
    QVERIFY(!controller().isConnected());
    PromptRecorder &prompts = ventrixtest::prompts();
    // The answer is queued before the page is asked, because the prompt comes up inside
    // changeFrMode: it is counted straight after the call, without waiting.
    prompts.answerNext(QMessageBox::Yes);

    RecordingPage page;
    page.changeFrMode(1);
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().text,
             QStringLiteral("В настоящее время соединение с ККТ не установлено. "
                            "Установить связь с localhost:%1?")
                     .arg(m_road.kovarPort()));
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 1, 30000);
    // The fields are the mode asked for, whether the change failed and the result code, so a
    // success is {1, false, 0}.
    QCOMPARE(page.modeChanges.first(), (ModeChange {1, false, 0}));
    QVERIFY(controller().isConnected());
    QCOMPARE(registerMode(controller()), 1);

    // From mode 1 to mode 4: leave, then enter.
    page.changeFrMode(4);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 2, 30000);
    QCOMPARE(page.modeChanges.last(), (ModeChange {4, false, 0}));
    QCOMPARE(registerMode(controller()), 4);

    page.changeFrMode(0);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 3, 30000);
    QCOMPARE(page.modeChanges.last(), (ModeChange {0, false, 0}));
    QCOMPARE(registerMode(controller()), 0);
    // Still the one prompt from the start: the later changes went over the open link.
    QCOMPARE(prompts.count(), 1);
}

void TestVentrixModeChange::wrongPasswordIsRefusedByTheRegister()
{
    ventrixtest::prompts().clear();
    // Only the stored setting changes and the link stays open, so the refusal shows that a mode
    // change uses the password stored at that moment.
    FrPortSettings().setConnPassword(QStringLiteral("99"));
    QSignalSpy passwordErrors(&controller(), &FrCommandsController::connectionPasswordError);

    RecordingPage page;
    page.changeFrMode(1);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 1, 30000);
    QCOMPARE(page.modeChanges.first(), (ModeChange {1, true, FrResult::WrongPassword}));
    QCOMPARE(passwordErrors.count(), 1);
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().text,
             QStringLiteral("При смене режима произошла ошибка. ")
                     + frErrorText(FrResult::WrongPassword));

    // With the right password again the register lets the page in.
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    page.changeFrMode(1);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 2, 30000);
    QCOMPARE(page.modeChanges.last(), (ModeChange {1, false, 0}));
    // Leaves the register in mode 0, as the first test does.
    page.changeFrMode(0);
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 3, 30000);
}

VENTRIX_TEST_MAIN_WITH(TestVentrixModeChange, ventrixtest::Register::Real)
#include "tst_ventrixmodechange.moc"
