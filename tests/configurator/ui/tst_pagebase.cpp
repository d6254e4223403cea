// The page base: its waits for the page's own task ids and the mode change it runs, driven
// through the real command controller against the scripted register.

#include "support/promptrecorder.h"
#include "support/recordingpage.h"
#include "support/scriptedregistercontroller.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "settings/frportsettings.h"
#include "ui/waitmessagewidget.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

namespace {

// Long enough never to restart a mode change that is under way on a loaded machine.
constexpr int NoRestartMs = 600000;
// For the changes that cannot end, which the tests of the restart sit out. A change that
// the register answers keeps the program's restart wait.
constexpr int QuickRestartMs = 700;
constexpr int QuickRereadMs = 20;
// How long a test waits for what a restart and the register's answers bring about: they end
// the wait, which only turns a change that never ends into a failure.
constexpr int ChangeWaitMs = 30000;

// The next start of a mode change waits the program's time before it starts over: for the
// change that follows the restart a test sits out, which the register answers.
void keepTheNextChange()
{
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, VentrixTimings().modeRestartMs);
}

using Codes = QList<quint8>;
using ModeChange = RecordingPage::ModeChange;

QString connectQuestion(uint port = 3333)
{
    return QStringLiteral("В настоящее время соединение с ККТ не установлено. "
                          "Установить связь с localhost:%1?")
            .arg(port);
}
// The shell's texts as written in the code; ventrix_russiantexts looks at them in Russian.
const QString RegisterEndedIt = QStringLiteral(
        "No link to the register (localhost:3333): the register ended the connection");

ScriptedRegisterController &reg()
{
    return ventrixtest::scriptedRegister();
}

QByteArray state(quint8 modeByte)
{
    return ScriptedRegisterController::stateAnswer(modeByte);
}

// A main window whose wait boxes the root shows while it lives.
class ShownMainWindow
{
public:
    ShownMainWindow()
        : m_window(nullptr)
    {
        ventrixtest::root().setMainWindow(&m_window);
        m_window.show();
    }
    ~ShownMainWindow() { ventrixtest::root().setMainWindow(nullptr); }
    ShownMainWindow(const ShownMainWindow &) = delete;
    ShownMainWindow &operator=(const ShownMainWindow &) = delete;

    MainWindow &window() { return m_window; }
    QStringList visibleWaitBoxes() const
    {
        QStringList texts;
        for (const WaitMessageWidget *box : m_window.findChildren<WaitMessageWidget *>()) {
            if (box->isVisible())
                texts << box->text();
        }
        return texts;
    }

private:
    MainWindow m_window;
};

} // namespace

class TestPageBase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void modeChange_data();
    void modeChange();
    void wrongPasswordWarnsAndDoesNotRestart();
    void otherErrorsEndWithoutMessageAndRestart_data();
    void otherErrorsEndWithoutMessageAndRestart();
    void silentRegisterRestartsTheChange();
    void answerThatIsNoStateIsNotTakenForTheSelectMode();
    void newTargetReplacesTheRunningOne();
    void linkDownAsksFirst_data();
    void linkDownAsksFirst();
    void noIsFinal_data();
    void noIsFinal();
    void forceStopEndsARunningChange();
    void resultsOfAnEndedChangeAreIgnored();

    void linkFailureEndsTheWaitsItTook_data();
    void linkFailureEndsTheWaitsItTook();
    void runningChangeAsksAgainWithTheReason_data();
    void runningChangeAsksAgainWithTheReason();
    void commandOfAnyModeAsksWhenTheLinkIsDown_data();
    void commandOfAnyModeAsksWhenTheLinkIsDown();

    void eachPageGetsItsOwnTasks();
    void handlerThatWaitsAgainIsReconnected();
    void commandSendInfoGivesTaskAndCode();
    void taskWaitedForTwiceTakesTheNewerCode();
    void errorsGoToTheErrorHandler();
};

void TestPageBase::init()
{
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, NoRestartMs);
    reg().clearScript();
    QVERIFY(reg().connectLink());
    reg().forget();
    ventrixtest::prompts().clear();
}

void TestPageBase::cleanup()
{
    reg().stop();
}

void TestPageBase::modeChange_data()
{
    QTest::addColumn<QList<quint8>>("states");
    QTest::addColumn<quint8>("target");
    QTest::addColumn<Codes>("commands");

    QTest::newRow("already in the target")
            << QList<quint8> {0x01} << quint8(1) << Codes {FrCommand::DeviceState};
    QTest::newRow("select mode, enter")
            << QList<quint8> {0x00, 0x01} << quint8(1)
            << Codes {FrCommand::DeviceState, FrCommand::EnterMode, FrCommand::DeviceState};
    QTest::newRow("leave mode 2 for the select mode")
            << QList<quint8> {0x02, 0x00} << quint8(0)
            << Codes {FrCommand::DeviceState, FrCommand::ExitMode, FrCommand::DeviceState};
    QTest::newRow("mode 2 to mode 1: leave, then enter")
            << QList<quint8> {0x02, 0x00, 0x01} << quint8(1)
            << Codes {FrCommand::DeviceState, FrCommand::ExitMode, FrCommand::DeviceState,
                      FrCommand::EnterMode, FrCommand::DeviceState};
    QTest::newRow("select mode with a sub-mode is the select mode")
            << QList<quint8> {0x10} << quint8(0) << Codes {FrCommand::DeviceState};
    QTest::newRow("a sub-mode is left before entering")
            << QList<quint8> {0x10, 0x00, 0x01} << quint8(1)
            << Codes {FrCommand::DeviceState, FrCommand::ExitMode, FrCommand::DeviceState,
                      FrCommand::EnterMode, FrCommand::DeviceState};
    QTest::newRow("a mode with a sub-mode is its mode")
            << QList<quint8> {0x34} << quint8(4) << Codes {FrCommand::DeviceState};
}

void TestPageBase::modeChange()
{
    QFETCH(QList<quint8>, states);
    QFETCH(quint8, target);
    QFETCH(Codes, commands);
    for (quint8 modeByte : states)
        reg().answerOnce(FrCommand::DeviceState, state(modeByte));

    RecordingPage page;
    page.changeFrMode(target);
    QTRY_COMPARE(page.modeChanges.size(), 1);
    QCOMPARE(page.modeChanges.first(), (ModeChange {target, false, 0}));
    QCOMPARE(reg().codes(), commands);
    QCOMPARE(reg().clearRequests(), 1);
    // The mode change's own results never reach the page.
    QVERIFY(page.events.isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // The entry carries the connection password of the port settings, "58".
    for (const ScriptedRegisterController::Command &command : reg().commands()) {
        if (command.code == FrCommand::EnterMode)
            QCOMPARE(command.params, QByteArray(1, char(target)) + QByteArray::fromHex("00000058"));
    }
}

void TestPageBase::wrongPasswordWarnsAndDoesNotRestart()
{
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, QuickRestartMs);
    reg().answer(FrCommand::DeviceState, state(0x00));
    reg().refuse(FrCommand::EnterMode, FrResult::WrongPassword);
    QSignalSpy passwordErrors(&reg(), &FrCommandsController::connectionPasswordError);

    RecordingPage page;
    page.changeFrMode(1);
    QTRY_COMPARE(page.modeChanges.size(), 1);
    QCOMPARE(page.modeChanges.first(), (ModeChange {1, true, FrResult::WrongPassword}));
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt warning = ventrixtest::prompts().last();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, QStringLiteral("Внимание"));
    QCOMPARE(warning.text, QStringLiteral("При смене режима произошла ошибка. ")
                                   + frErrorText(FrResult::WrongPassword));
    QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(warning.parent.data(), &page);
    QCOMPARE(passwordErrors.count(), 1);

    // The controller clears the buffer after a wrong password; the change does not start
    // over, however long one waits.
    QTRY_COMPARE(reg().clearRequests(), 2);
    QTest::qWait(2 * QuickRestartMs);
    QCOMPARE(reg().clearRequests(), 2);
    QCOMPARE(reg().codes(), (Codes {FrCommand::DeviceState, FrCommand::EnterMode}));
    QCOMPARE(page.modeChanges.size(), 1);
}

void TestPageBase::otherErrorsEndWithoutMessageAndRestart_data()
{
    QTest::addColumn<QByteArray>("errorAnswer");
    QTest::addColumn<quint8>("code");

    QTest::newRow("one byte") << QByteArray::fromHex("55") << quint8(255);
    QTest::newRow("empty") << QByteArray() << quint8(255);
    QTest::newRow("not a result answer") << QByteArray::fromHex("0102") << quint8(2);
    QTest::newRow("result 0") << QByteArray::fromHex("550000") << quint8(0);
}

void TestPageBase::otherErrorsEndWithoutMessageAndRestart()
{
    QFETCH(QByteArray, errorAnswer);
    QFETCH(quint8, code);
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, QuickRestartMs);
    reg().answerOnce(FrCommand::DeviceState, state(0x02));
    reg().refuseWithOnce(FrCommand::ExitMode, errorAnswer);
    reg().answer(FrCommand::DeviceState, state(0x00));

    RecordingPage page;
    page.changeFrMode(0);
    keepTheNextChange();
    QTRY_COMPARE(page.modeChanges.size(), 1);
    QCOMPARE(page.modeChanges.first(), (ModeChange {0, true, code}));
    QCOMPARE(ventrixtest::prompts().count(), 0);

    // The timer still runs: the same change starts over and ends well this time.
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 2, ChangeWaitMs);
    QCOMPARE(page.modeChanges.last(), (ModeChange {0, false, 0}));
    QCOMPARE(reg().clearRequests(), 2);
    QCOMPARE(reg().codes(),
             (Codes {FrCommand::DeviceState, FrCommand::ExitMode, FrCommand::DeviceState}));
}

void TestPageBase::silentRegisterRestartsTheChange()
{
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, QuickRestartMs);
    reg().answer(FrCommand::DeviceState, state(0x01));
    reg().hold(FrCommand::DeviceState);

    RecordingPage page;
    page.changeFrMode(1);
    // Every start clears the buffer, which drops the unanswered request, and asks again.
    QTRY_VERIFY_WITH_TIMEOUT(reg().clearRequests() >= 2, ChangeWaitMs);
    QVERIFY(page.modeChanges.isEmpty());
    reg().hold(FrCommand::DeviceState, false);
    keepTheNextChange();
    QTRY_COMPARE_WITH_TIMEOUT(page.modeChanges.size(), 1, ChangeWaitMs);
    QCOMPARE(page.modeChanges.first(), (ModeChange {1, false, 0}));
}

void TestPageBase::answerThatIsNoStateIsNotTakenForTheSelectMode()
{
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, QuickRestartMs);
    // A result answer read as a state would give mode byte 0: the target.
    reg().answerOnce(FrCommand::DeviceState, QByteArray::fromHex("550000"));
    reg().answer(FrCommand::DeviceState, state(0x02));
    reg().answer(FrCommand::ExitMode, QByteArray::fromHex("550000"));

    RecordingPage page;
    page.changeFrMode(0);
    keepTheNextChange();
    QTRY_VERIFY_WITH_TIMEOUT(reg().clearRequests() >= 2, ChangeWaitMs);
    QVERIFY(page.modeChanges.isEmpty());
    // The real state is read after the restart: the register leaves mode 2.
    QTRY_VERIFY_WITH_TIMEOUT(reg().codes().contains(FrCommand::ExitMode), ChangeWaitMs);
}

void TestPageBase::newTargetReplacesTheRunningOne()
{
    reg().hold(FrCommand::DeviceState);
    RecordingPage page;
    page.changeFrMode(1);
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState}));

    // The second clear drops the held request; its answer never comes.
    reg().hold(FrCommand::DeviceState, false);
    reg().answerOnce(FrCommand::DeviceState, state(0x02));
    reg().answerOnce(FrCommand::DeviceState, state(0x00));
    page.changeFrMode(0);
    QTRY_COMPARE(page.modeChanges.size(), 1);
    QCOMPARE(page.modeChanges.first(), (ModeChange {0, false, 0}));
    QCOMPARE(reg().codes(), (Codes {FrCommand::DeviceState, FrCommand::DeviceState,
                                    FrCommand::ExitMode, FrCommand::DeviceState}));
}

void TestPageBase::linkDownAsksFirst_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestPageBase::linkDownAsksFirst()
{
    QFETCH(bool, agree);
    reg().stop();
    QTRY_VERIFY(!reg().isConnected());
    reg().answer(FrCommand::DeviceState, state(0x00));
    ventrixtest::prompts().answerNext(agree ? QMessageBox::Yes : QMessageBox::No);

    RecordingPage page;
    page.changeFrMode(0);
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt question = ventrixtest::prompts().last();
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.title, QStringLiteral("Внмиание"));
    QCOMPARE(question.text, QStringLiteral("В настоящее время соединение с ККТ не установлено. "
                                           "Установить связь с localhost:3333?"));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.defaultButton, QMessageBox::NoButton);

    if (agree) {
        QVERIFY(reg().isStarted());
        QTRY_COMPARE(page.modeChanges.size(), 1);
        QCOMPARE(page.modeChanges.first(), (ModeChange {0, false, 0}));
    } else {
        QVERIFY(!reg().isStarted());
        QTest::qWait(100);
        QVERIFY(page.modeChanges.isEmpty());
        QCOMPARE(reg().clearRequests(), 0);
    }
}

void TestPageBase::noIsFinal_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::newRow("no to the first question") << QList<int> {QMessageBox::No};
    QTest::newRow("yes, then no when the question comes back")
            << QList<int> {QMessageBox::Yes, QMessageBox::No};
}

void TestPageBase::noIsFinal()
{
    QFETCH(QList<int>, answers);
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, QuickRestartMs);
    reg().stop();
    QTRY_VERIFY(!reg().isConnected());
    // The register cannot be reached: a Yes starts the link, which does not come up.
    reg().setLinkUp(false);
    reg().answer(FrCommand::DeviceState, state(0x00));
    for (int answer : answers)
        ventrixtest::prompts().answerNext(QMessageBox::StandardButton(answer));
    ShownMainWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window()));
    QStringList boxesDuringQuestions;
    ventrixtest::prompts().whileShown = [&](const PromptRecorder::Prompt &) {
        boxesDuringQuestions << shown.visibleWaitBoxes();
    };

    // As a page does: its wait box, then the mode its action needs.
    RecordingPage page;
    ventrixtest::root().showWaitWidget(QStringLiteral("Перевод ККТ в режим регистрации"));
    page.changeFrMode(1);
    if (answers.first() == QMessageBox::Yes) {
        // The wait goes on: the box is back once the question is answered.
        QTRY_COMPARE(shown.visibleWaitBoxes(),
                     QStringList {QStringLiteral("Перевод ККТ в режим регистрации")});
    }
    QTRY_COMPARE_WITH_TIMEOUT(ventrixtest::prompts().count(), answers.size(), ChangeWaitMs);
    QVERIFY(boxesDuringQuestions.isEmpty());
    QVERIFY(shown.visibleWaitBoxes().isEmpty());
    // What the first run sent before the No (the scripted link takes commands even while it
    // is down) and a state read it had already timed.
    QTest::qWait(10 * QuickRereadMs);
    reg().forget();

    // The link comes up later, from the main window's button; its buffer clear resumes
    // nothing, and no restart asks again.
    reg().setLinkUp(true);
    QTest::mouseClick(shown.window().findChild<QToolButton *>(QStringLiteral("tbConnect")),
                      Qt::LeftButton);
    QTRY_VERIFY(reg().isConnected());
    QTRY_VERIFY(reg().clearRequests() >= 1);
    QTest::qWait(2 * QuickRestartMs);
    QVERIFY(page.modeChanges.isEmpty());
    QVERIFY(reg().codes().isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), answers.size());
    QVERIFY(shown.visibleWaitBoxes().isEmpty());
}

void TestPageBase::forceStopEndsARunningChange()
{
    reg().hold(FrCommand::DeviceState);
    RecordingPage page;
    RecordingPage idlePage;
    page.changeFrMode(1);
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState}));

    reg().forceStopAll();
    QCOMPARE(page.events, (QStringList {QStringLiteral("force stop")}));
    QCOMPARE(page.modeChanges, (QList<ModeChange> {{1, true, 255}}));
    QCOMPARE(idlePage.events, (QStringList {QStringLiteral("force stop")}));
    QVERIFY(idlePage.modeChanges.isEmpty());
}

void TestPageBase::resultsOfAnEndedChangeAreIgnored()
{
    // The exit is answered after the change has ended through a forced stop.
    reg().answerOnce(FrCommand::DeviceState, state(0x02));
    reg().hold(FrCommand::ExitMode);
    RecordingPage page;
    page.changeFrMode(0);
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState, FrCommand::ExitMode}));
    QSignalSpy answers(&reg(), &FrCommandsController::assyncAnswer);
    Q_EMIT reg().needForceStopAll();
    QCOMPARE(page.modeChanges.size(), 1);
    reg().release();
    QTRY_COMPARE(answers.count(), 1);
    QTest::qWait(10 * QuickRereadMs);
    QCOMPARE(reg().codes(), (Codes {FrCommand::DeviceState, FrCommand::ExitMode}));
    QCOMPARE(page.modeChanges.size(), 1);
    QCOMPARE(page.events, (QStringList {QStringLiteral("force stop")}));
}

void TestPageBase::linkFailureEndsTheWaitsItTook_data()
{
    QTest::addColumn<bool>("clearedBefore");
    QTest::newRow("its command waited for") << false;
    // The clear dropped it: the page waits for a result that was never coming, and the
    // failure took nothing of it.
    QTest::newRow("its command dropped by a clear before") << true;
}

void TestPageBase::linkFailureEndsTheWaitsItTook()
{
    QFETCH(bool, clearedBefore);
    reg().hold(FrCommand::CashInDrawer);
    ShownMainWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window()));
    RecordingPage page;
    RecordingPage idlePage;
    ventrixtest::root().showWaitWidget(QStringLiteral("Запрос информации о наличных"));
    page.addWaitTid(reg().sendGetFrMoneyCommand());
    QTRY_COMPARE(reg().codes(), Codes {FrCommand::CashInDrawer});
    if (clearedBefore) {
        reg().sendClearBufferCommand();
        QTRY_COMPARE(reg().clearRequests(), 1);
    }

    reg().failLink(LinkFailure::Closed);
    QTRY_VERIFY(!reg().isConnected());
    if (clearedBefore) {
        QTest::qWait(100);
        QVERIFY(page.events.isEmpty());
        QCOMPARE(ventrixtest::prompts().count(), 0);
        QCOMPARE(shown.visibleWaitBoxes(),
                 QStringList {QStringLiteral("Запрос информации о наличных")});
        return;
    }
    QTRY_COMPARE(page.events, QStringList {QStringLiteral("link failed")});
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt warning = ventrixtest::prompts().last();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, QStringLiteral("Внимание"));
    QCOMPARE(warning.text, RegisterEndedIt);
    QCOMPARE(warning.parent.data(), &page);
    QVERIFY(shown.visibleWaitBoxes().isEmpty());
    QVERIFY(idlePage.events.isEmpty());
    // The wait is gone: the task id, taken again by another command, is not this page's.
    Q_EMIT reg().assyncAnswer(reg().commands().first().tid, QByteArray::fromHex("4d"));
    QCOMPARE(page.events.size(), 1);
}

void TestPageBase::runningChangeAsksAgainWithTheReason_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// The change never restarts on its own here: the question comes at once.
void TestPageBase::runningChangeAsksAgainWithTheReason()
{
    QFETCH(bool, agree);
    reg().hold(FrCommand::DeviceState);
    ShownMainWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window()));
    RecordingPage page;
    ventrixtest::root().showWaitWidget(QStringLiteral("Перевод ККТ в режим регистрации"));
    page.changeFrMode(1);
    QTRY_COMPARE(reg().codes(), Codes {FrCommand::DeviceState});
    reg().hold(FrCommand::DeviceState, false);
    reg().answer(FrCommand::DeviceState, state(0x01));
    ventrixtest::prompts().answerNext(agree ? QMessageBox::Yes : QMessageBox::No);

    reg().failLink(LinkFailure::Closed);
    QTRY_COMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt question = ventrixtest::prompts().last();
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.text, connectQuestion() + QLatin1Char('\n') + RegisterEndedIt);
    if (agree) {
        QTRY_COMPARE(page.modeChanges, (QList<ModeChange> {{1, false, 0}}));
        QVERIFY(reg().isConnected());
    } else {
        QTest::qWait(100);
        QVERIFY(page.modeChanges.isEmpty());
        QVERIFY(shown.visibleWaitBoxes().isEmpty());
    }
    // The change's own tasks were the only ones lost: the page is told nothing of them.
    QVERIFY(page.events.isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 1);
}

void TestPageBase::commandOfAnyModeAsksWhenTheLinkIsDown_data()
{
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refused");
    QTest::newRow("link up") << true << int(QMessageBox::NoButton) << false;
    QTest::newRow("link down, yes") << false << int(QMessageBox::Yes) << false;
    QTest::newRow("link down, no") << false << int(QMessageBox::No) << false;
    QTest::newRow("link down, yes, the register takes no connection")
            << false << int(QMessageBox::Yes) << true;
}

// A command that any mode takes goes with the link up, only after the question when it is
// down, and after a Yes once the new link has cleared the task buffer.
void TestPageBase::commandOfAnyModeAsksWhenTheLinkIsDown()
{
    QFETCH(bool, linkUp);
    QFETCH(int, answer);
    QFETCH(bool, refused);
    const uint port = FrPortSettings().tcpPort();
    const auto restore = qScopeGuard([port] {
        FrPortSettings().setTcpPort(port);
        reg().setLink(ScriptedRegisterController::Link::Scripted);
    });
    if (!linkUp) {
        reg().stop();
        QTRY_VERIFY(!reg().isConnected());
    }
    if (refused) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        FrPortSettings().setTcpPort(closed.serverPort());
        reg().setLink(ScriptedRegisterController::Link::Tcp);
    }
    if (answer != QMessageBox::NoButton)
        ventrixtest::prompts().answerNext(QMessageBox::StandardButton(answer));
    ShownMainWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window()));
    RecordingPage page;
    ventrixtest::root().showWaitWidget(QStringLiteral("Запрос информации о наличных"));
    QStringList ran;
    page.withLink([&ran] {
        ran << QStringLiteral("link %1, clears %2")
                        .arg(reg().isConnected() ? QLatin1String("up") : QLatin1String("down"))
                        .arg(reg().clearRequests());
    });

    if (linkUp) {
        QCOMPARE(ran, QStringList {QStringLiteral("link up, clears 0")});
        QCOMPARE(ventrixtest::prompts().count(), 0);
        QCOMPARE(shown.visibleWaitBoxes(),
                 QStringList {QStringLiteral("Запрос информации о наличных")});
        return;
    }
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().prompts().first().text,
             connectQuestion(FrPortSettings().tcpPort()));
    if (answer == QMessageBox::No) {
        QTest::qWait(100);
        QVERIFY(ran.isEmpty());
        QVERIFY(!reg().isStarted());
        QVERIFY(shown.visibleWaitBoxes().isEmpty());
        return;
    }
    if (refused) {
        QTRY_COMPARE(ventrixtest::prompts().count(), 2);
        const PromptRecorder::Prompt warning = ventrixtest::prompts().last();
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.text, QStringLiteral("No link to the register (localhost:%1): the "
                                              "connection was refused")
                                       .arg(FrPortSettings().tcpPort()));
        QVERIFY(shown.visibleWaitBoxes().isEmpty());
        QVERIFY(ran.isEmpty());
        return;
    }
    // The link clears the buffer twice when it comes up: the main window's clear and the
    // page's own, after which the command goes.
    QTRY_COMPARE(ran.size(), 1);
    QVERIFY(ran.first().startsWith(QStringLiteral("link up, clears ")));
    QCOMPARE(ventrixtest::prompts().count(), 1);
}

void TestPageBase::eachPageGetsItsOwnTasks()
{
    reg().answer(FrCommand::CashInDrawer, QByteArray::fromHex("4d00000000001234"));
    RecordingPage first;
    RecordingPage second;
    const CommandSendInfo firstTask = reg().sendGetFrMoneyCommand();
    const CommandSendInfo secondTask = reg().sendGetFrMoneyCommand();
    const CommandSendInfo nobodysTask = reg().sendGetFrMoneyCommand();
    first.addWaitTid(firstTask);
    second.addWaitTid(secondTask);

    QTRY_COMPARE(reg().codes().size(), 3);
    QTRY_COMPARE(second.events.size(), 1);
    QCOMPARE(first.events,
             (QStringList {QStringLiteral("answer 4d %1 4d00000000001234").arg(firstTask.tid())}));
    QCOMPARE(second.events,
             (QStringList {QStringLiteral("answer 4d %1 4d00000000001234").arg(secondTask.tid())}));
    Q_UNUSED(nobodysTask)
}

void TestPageBase::handlerThatWaitsAgainIsReconnected()
{
    RecordingPage page;
    page.onAnswer = [&page] { page.addWaitTid(reg().sendGetFrCycleMoneyCommand()); };
    page.addWaitTid(reg().sendGetFrMoneyCommand());
    QTRY_COMPARE(page.events.size(), 2);
    QVERIFY(page.events.at(0).startsWith(QStringLiteral("answer 4d ")));
    QVERIFY(page.events.at(1).startsWith(QStringLiteral("answer 58 ")));
}

void TestPageBase::commandSendInfoGivesTaskAndCode()
{
    RecordingPage page;
    page.addWaitTid(CommandSendInfo(5, FrCommand::CloseCheck));
    Q_EMIT reg().assyncAnswer(5, QByteArray::fromHex("550000"));
    QCOMPARE(page.events, (QStringList {QStringLiteral("answer 4a 5 550000")}));
    // Waited for once, handed over once.
    Q_EMIT reg().assyncAnswer(5, QByteArray::fromHex("550000"));
    QCOMPARE(page.events.size(), 1);
}

void TestPageBase::taskWaitedForTwiceTakesTheNewerCode()
{
    RecordingPage page;
    page.addWaitTid(7, FrCommand::CashInDrawer);
    page.addWaitTid(7, FrCommand::CloseCheck);
    Q_EMIT reg().assyncAnswer(7, QByteArray("M"));
    QCOMPARE(page.events, (QStringList {QStringLiteral("answer 4a 7 4d")}));
}

void TestPageBase::errorsGoToTheErrorHandler()
{
    reg().refuse(FrCommand::CloseCheck, 0x33);
    RecordingPage page;
    const quint8 tid = reg().sendCheckCloseCommand(qtkit::FixNumber(100, qint64(1000)));
    page.addWaitTid(tid, FrCommand::CloseCheck);
    QTRY_COMPARE(page.events, (QStringList {QStringLiteral("error 4a %1 553300").arg(tid)}));
}

VENTRIX_TEST_MAIN(TestPageBase)
#include "tst_pagebase.moc"
