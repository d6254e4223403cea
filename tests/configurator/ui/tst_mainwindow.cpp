// The main window against the scripted register: start-up page, mode buttons, service page
// buttons, the link buttons, the status bar and the wait boxes.

#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/scriptedtcpregister.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "protocol/frmodenames.h"
#include "protocol/protocoltimings.h"
#include "settings/frportsettings.h"
#include "ui/waitmessagewidget.h"
#include "widgets/reports/checkwidget.h"
#include "widgets/service/testfirmvaredialog.h"

#include "vornframe/frprotocol.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// The register is one shared object that outlives a single test. What a test scripts or connects
// therefore stays until init() clears it or the test undoes it, which is why the link helper below
// restores everything it changes.
ScriptedRegisterController &reg()
{
    return ventrixtest::scriptedRegister();
}

// The program's bound for an answer, which a test that waits for a silent register sits
// out, shortened while this lives.
class ShortNoAnswerBound
{
public:
    // The other timings take their default values. The destructor also goes back to the defaults,
    // not to what was set before, so two of these are not meant to overlap. Declared ahead of a
    // TcpRegisterLink, this is destroyed after it, and the short bound still holds while the link
    // is taken down.
    ShortNoAnswerBound()
    {
        ProtocolTimings timings;
        timings.noAnswerMs = 1500;
        ProtocolTimings::setCurrent(timings);
    }
    ~ShortNoAnswerBound() { ProtocolTimings::setCurrent(ProtocolTimings()); }
    ShortNoAnswerBound(const ShortNoAnswerBound &) = delete;
    ShortNoAnswerBound &operator=(const ShortNoAnswerBound &) = delete;
};

// The window's link goes over TCP to a scripted register on loopback, in the registration
// mode, while this lives.
class TcpRegisterLink
{
public:
    // The old port is read in the initialiser list, before the body overwrites the setting. The
    // body has to listen first, because the port to store is known only then.
    TcpRegisterLink()
        : tcp(reg().script())
        , m_oldPort(FrPortSettings().tcpPort())
    {
        // The tests check this for 0 before they go on, since the window could not reach a
        // register without a port.
        port = tcp.listen();
        FrPortSettings().setTcpPort(port);
        reg().setLink(ScriptedRegisterController::Link::Tcp);
        reg().answer(FrCommand::DeviceState,
                     ScriptedRegisterController::stateAnswer(FrMode::Registration));
    }
    // Runs also when a failed check returns early from a test, and before cleanup(), which demands
    // that the register is no longer started. Later tests expect the scripted link and the old
    // port, for example 3333 in connectAndDisconnect().
    ~TcpRegisterLink()
    {
        FrPortSettings().setTcpPort(m_oldPort);
        reg().setLink(ScriptedRegisterController::Link::Scripted);
        reg().stop();
    }
    // A copy would restore the port and stop the register a second time, possibly under a link
    // still in use.
    TcpRegisterLink(const TcpRegisterLink &) = delete;
    TcpRegisterLink &operator=(const TcpRegisterLink &) = delete;

    ScriptedTcpRegister tcp;
    quint16 port = 0;

private:
    uint m_oldPort;
};

// Counts the times a window shows.
class ShowCounter : public QObject
{
public:
    int shows = 0;

protected:
    // Returning false lets the event go on to the window, so that counting does not change what is
    // shown.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

} // namespace

// Each test function, and each row of its data, gets a new window from init(), while the bus, the
// register, the prompt recorder and the root are shared. Q_OBJECT stands in a .cpp here, so the
// .moc include at the end of the file has to stay.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnTheServicePage();
    void buildingTouchesNeitherRegisterNorFiscalCore();
    void modeButtonShowsItsPage_data();
    void modeButtonShowsItsPage();
    void serviceButtonsHiddenOnTheStateTab_data();
    void serviceButtonsHiddenOnTheStateTab();
    void connectAndDisconnect();
    void modeLabelNamesTheModeOfAnyStateAnswer();
    void modeIsUnknownWithoutALink_data();
    void modeIsUnknownWithoutALink();
    void wrongPasswordShowsInTheStatusBar();
    void floodedLinkIsDroppedAndSaysSo();
    void yesReconnectsAfterTheRegisterEnded_data();
    void yesReconnectsAfterTheRegisterEnded();
    void registerThatStopsAnsweringIsGivenUp();
    void cashTotalsOfferedToASilentRegisterEndTheirWait();
    void secondWaitBoxHidesTheFirst();
    void rootShowsWaitBoxesOnlyWithAMainWindow();
    void waitBoxStepsAsideWhilePrompting_data();
    void waitBoxStepsAsideWhilePrompting();
    void receivedReceiptShowsTheLastReceiptPage();
    void requestForThePortSettingsShowsTheServicePage();
    void firmwareTestRunsAsADialogOfItsOwn();

private:
    // Searches all descendants by object name and type, and gives null when either differs. The
    // names in the tests must therefore follow the object names of the window's widgets.
    template<typename T>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    QStackedWidget *pages() const { return child<QStackedWidget>("mainTabs"); }
    // The label is looked up inside its status widget, so a label of the same name elsewhere in
    // the window cannot be taken for it.
    QString statusText() const
    {
        return child<QWidget>("ConnectStatusWidget")
                ->findChild<QLabel *>(QStringLiteral("lbDescription"))
                ->text();
    }
    QString modeText() const { return child<QLabel>("lbFrMode")->text(); }
    // Connects with "Установить соединение"; the status text then.
    QString connectTo(const TcpRegisterLink &link);
    // Why the link failed, kept in a label apart from statusText(), which says only whether the
    // link is up. It is empty after a successful connect.
    QString statusMessage() const { return child<QLabel>("lbLinkFailure")->text(); }
    // A closed box is hidden and stays a child of the window, so findChildren() returns old boxes
    // too and the visibility check is what picks out the current one.
    QStringList visibleWaitBoxes() const
    {
        QStringList texts;
        for (const WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>()) {
            if (box->isVisible())
                texts << box->text();
        }
        return texts;
    }

    // Started once for the whole run. It is declared before the window and so outlives it when the
    // members are destroyed.
    ZunderBusRig m_bus;
    // The scripted fiscal core answers nothing: a page's command, should any page make one,
    // fails soon.
    const ZunderWaits m_silentCore {ZunderWaits::SilenceMs};
    std::unique_ptr<MainWindow> m_window;
};

// If this fails, Qt Test runs none of the test functions, so no test has to check the bus again.
void TestMainWindow::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

// The script, the records and the prompts are cleared before the window is built. Whatever
// building it does is thereby still on record when buildingTouchesNeitherRegisterNorFiscalCore()
// looks.
void TestMainWindow::init()
{
    reg().clearScript();
    reg().forget();
    ventrixtest::prompts().clear();
    m_bus.zunder.clearReceived();
    m_window = std::make_unique<MainWindow>(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The root lets go of the window before it is destroyed, otherwise it would keep a pointer to a
// deleted one. The last check obliges a test that brings the link up to end it as well, by the
// disconnect button, by stop() or through TcpRegisterLink.
void TestMainWindow::cleanup()
{
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
    QVERIFY(!reg().isStarted());
}

// Makes the window the root's main window first, so that wait boxes have somewhere to show. It
// returns the text expected for a live link, not the text read from the window: after a timeout it
// only warns, and the caller's comparison with statusText() is what fails the test.
QString TestMainWindow::connectTo(const TcpRegisterLink &link)
{
    ventrixtest::root().setMainWindow(m_window.get());
    const QString connected = QStringLiteral("connected to localhost:%1").arg(link.port);
    QTest::mouseClick(child<QToolButton>("tbConnect"), Qt::LeftButton);
    // Waits for the buffer clearing as well as the text, because the clearing follows the link
    // coming up. The count of exactly 1 means this has to be the first connect of a test.
    const auto up = [&] { return statusText() == connected && reg().clearRequests() == 1; };
    if (!QTest::qWaitFor(up, 10000))
        qWarning() << "Not connected to" << link.port;
    return connected;
}

void TestMainWindow::startsOnTheServicePage()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Универсальный конфигуратор \"КЕССА Лайт\""));
    QCOMPARE(pages()->currentWidget()->objectName(), QStringLiteral("pageServiceMode"));
    QCOMPARE(pages()->currentIndex(), 3);
    const auto *tabs = child<QTabWidget>("serviceModTabs");
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabServiceModeCommon"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Доступ к ОФД"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Настройки драйвера"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Состояние"));
    QVERIFY(child<QToolButton>("pbServiceMode")->isChecked());
    QVERIFY(child<QPushButton>("pbServiceModeReload")->isVisible());
    QVERIFY(child<QPushButton>("pbServiceModSave")->isVisible());

    const auto *password = child<QLineEdit>("lePassword");
    QCOMPARE(password->text(), QStringLiteral("58"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->placeholderText(), QStringLiteral("Пароль кассира"));
    QCOMPARE(child<QToolButton>("tbConnect")->text(), QStringLiteral("Установить соединение"));
    QCOMPARE(child<QToolButton>("tbDisconnect")->text(), QStringLiteral("Разорвать соединение"));

    QCOMPARE(statusText(), QStringLiteral("disconnected"));
    // Empty before the first link, unlike after a lost one, when the label says that the mode is
    // unknown.
    QVERIFY(modeText().isEmpty());
}

// Has no action of its own: init() has already built and shown the window, and this only reads
// what was recorded meanwhile.
void TestMainWindow::buildingTouchesNeitherRegisterNorFiscalCore()
{
    QVERIFY(!reg().isStarted());
    QVERIFY(reg().codes().isEmpty());
    QCOMPARE(reg().clearRequests(), 0);
    QCOMPARE(ventrixtest::prompts().count(), 0);
    // A fiscal-core call waits for its answer, so one made while the pages were built has
    // been sent by now; give the bus the time to deliver it.
    QTest::qWait(500);
    QVERIFY(m_bus.zunder.received().isEmpty());
}

// The index is given beside the page name, so a row fails when the order of the stacked pages
// changes, not only when a button leads to a wrong page.
void TestMainWindow::modeButtonShowsItsPage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("index");

    QTest::newRow("cash") << "pbRegs"
                          << "pageCashbox" << 0;
    QTest::newRow("programming") << "pbProgMode"
                                 << "pageProgMode" << 1;
    QTest::newRow("reports") << "pbReports"
                             << "pageReports" << 2;
    QTest::newRow("service") << "pbServiceMode"
                             << "pageServiceMode" << 3;
    QTest::newRow("fiscalisation") << "pbFiscMode"
                                   << "pageFiscal" << 4;
    QTest::newRow("last receipt") << "tbCheck"
                                  << "pageCheck" << 5;
}

void TestMainWindow::modeButtonShowsItsPage()
{
    QFETCH(QString, button);
    QFETCH(QString, page);
    QFETCH(int, index);
    // Another page first, so that every row changes the page.
    pages()->setCurrentIndex(index == 0 ? 1 : 0);

    auto *modeButton = m_window->findChild<QToolButton *>(button);
    QTest::mouseClick(modeButton, Qt::LeftButton);
    QCOMPARE(pages()->currentIndex(), index);
    QCOMPARE(pages()->currentWidget()->objectName(), page);
    QVERIFY(modeButton->isChecked());
    // One button at a time.
    int checked = 0;
    // Adds the checked states up as 0 or 1. The clicked button is known to be checked, so a sum of
    // 1 means the other five are not.
    for (const char *name :
         {"pbRegs", "pbProgMode", "pbReports", "pbServiceMode", "pbFiscMode", "tbCheck"})
        checked += child<QToolButton>(name)->isChecked();
    QCOMPARE(checked, 1);
}

void TestMainWindow::serviceButtonsHiddenOnTheStateTab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("visible");

    QTest::newRow("OFD access") << "tabServiceModeCommon" << true;
    QTest::newRow("driver settings") << "tabServiceNetwork" << true;
    QTest::newRow("state") << "tabServiceFrState" << false;
}

void TestMainWindow::serviceButtonsHiddenOnTheStateTab()
{
    QFETCH(QString, tab);
    QFETCH(bool, visible);
    auto *tabs = child<QTabWidget>("serviceModTabs");
    // From another tab, so that every row changes the tab.
    tabs->setCurrentIndex(tab == QLatin1String("tabServiceFrState") ? 0 : 2);
    tabs->setCurrentWidget(m_window->findChild<QWidget *>(tab));
    QCOMPARE(child<QPushButton>("pbServiceModeReload")->isVisible(), visible);
    QCOMPARE(child<QPushButton>("pbServiceModSave")->isVisible(), visible);
    // Going through the tabs must not send the register anything.
    QVERIFY(reg().codes().isEmpty());
}

// Runs on the scripted link, not over TCP. The port in the status text comes from the settings,
// which is why TcpRegisterLink must put the old one back.
void TestMainWindow::connectAndDisconnect()
{
    auto *connectButton = child<QToolButton>("tbConnect");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QTRY_COMPARE(statusText(), QStringLiteral("connected to localhost:3333"));
    QVERIFY(reg().isConnected());
    // Every time the link comes up, the register's task buffer is cleared.
    QTRY_COMPARE(reg().clearRequests(), 1);

    // Connecting again closes the link and opens it anew.
    QSignalSpy links(&reg(), &FrCommandsController::connectState);
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QTRY_COMPARE(reg().clearRequests(), 2);
    QCOMPARE(links.count(), 2);
    QCOMPARE(links.at(0).at(0).toBool(), false);
    QCOMPARE(links.at(1).at(0).toBool(), true);
    QCOMPARE(statusText(), QStringLiteral("connected to localhost:3333"));

    QTest::mouseClick(child<QToolButton>("tbDisconnect"), Qt::LeftButton);
    // Stopping takes effect within the click, so it is checked at once. The end of the connection
    // may arrive later through the event loop and is waited for below.
    QVERIFY(!reg().isStarted());
    QCOMPARE(statusText(), QStringLiteral("disconnected"));
    QTRY_VERIFY(!reg().isConnected());
}

void TestMainWindow::modeLabelNamesTheModeOfAnyStateAnswer()
{
    // The link is brought up past the window's buttons, so the label has to follow the register
    // itself and not a click.
    QVERIFY(reg().connectLink());
    // The mode is the low four bits of the state byte. 0x24 gives mode 4, and the 2 in the high
    // bits must not change the name shown.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x24));
    // A state request of any page, also one whose answer goes to that page.
    reg().sendGetFrStateCommand(false);
    QTRY_COMPARE(modeText(), QStringLiteral("ККТ: %1").arg(frModeName(4)));
    // With an empty name the comparison above would also pass for a label that names no mode.
    QVERIFY(!frModeName(4).isEmpty());

    // No button ended this link, so it is stopped here for the check in cleanup().
    reg().stop();
}

void TestMainWindow::modeIsUnknownWithoutALink_data()
{
    QTest::addColumn<bool>("lost");
    QTest::newRow("link lost") << true;
    QTest::newRow("disconnected by the user") << false;
}

void TestMainWindow::modeIsUnknownWithoutALink()
{
    QFETCH(bool, lost);
    QTest::mouseClick(child<QToolButton>("tbConnect"), Qt::LeftButton);
    QTRY_VERIFY(reg().isConnected());
    // A known mode goes into the label first, otherwise the change to the unknown mode could not
    // be told from a label that was never filled.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x01));
    reg().sendGetFrStateCommand(false);
    QTRY_COMPARE(modeText(), QStringLiteral("ККТ: %1").arg(frModeName(1)));

    if (lost)
        reg().dropLink();
    else
        QTest::mouseClick(child<QToolButton>("tbDisconnect"), Qt::LeftButton);
    QTRY_COMPARE(statusText(), QStringLiteral("disconnected"));
    // Compared without waiting: once the status says disconnected, the old mode must already be
    // gone.
    QCOMPARE(modeText(), QStringLiteral("ККТ: режим неизвестен"));
    // Serves both rows, so that cleanup() finds the register stopped whichever way the link ended.
    reg().stop();
}

void TestMainWindow::wrongPasswordShowsInTheStatusBar()
{
    QVERIFY(reg().connectLink());
    // The clearing made on connecting has to be over first. The count of 2 further down then
    // belongs to the refused password.
    QTRY_COMPARE(reg().clearRequests(), 1);
    reg().refuse(FrCommand::EnterMode, FrResult::WrongPassword);
    reg().sendSetModeCommand(1);
    QTRY_COMPARE(modeText(), QStringLiteral("ККТ: Неверный пароль!!!"));
    // The controller has cleared the buffer itself.
    QTRY_COMPARE(reg().clearRequests(), 2);

    // The text stays until the next state answer.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    // The tests above request the state with false and this one with true: the label has to follow
    // the answer in both cases.
    reg().sendGetFrStateCommand(true);
    QTRY_COMPARE(modeText(), QStringLiteral("ККТ: %1").arg(frModeName(0)));
    QTest::mouseClick(child<QToolButton>("tbDisconnect"), Qt::LeftButton);
}

void TestMainWindow::floodedLinkIsDroppedAndSaysSo()
{
    auto *connectButton = child<QToolButton>("tbConnect");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QTRY_VERIFY(reg().isConnected());
    reg().floodLink();
    // The text itself, in Russian, is looked at with the translations (ventrix_russiantexts).
    QTRY_VERIFY(!statusMessage().isEmpty());
    QTRY_VERIFY(!reg().isConnected());

    // The text stays until the user connects again.
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QTRY_VERIFY(reg().isConnected());
    // Not waited for: the old reason must be gone by the time the new link is up.
    QCOMPARE(statusMessage(), QString());
    QTest::mouseClick(child<QToolButton>("tbDisconnect"), Qt::LeftButton);
}

// The ending travels as an int and is cast back for kill(). In the rows with true, the register
// listens again during the first question; in the row with false, the first Yes finds nobody, and
// the register listens again during the second question.
void TestMainWindow::yesReconnectsAfterTheRegisterEnded_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("backAtOnce");
    QTest::newRow("connection closed, register back at once")
            << int(ScriptedTcpRegister::Close) << true;
    QTest::newRow("connection reset, register back at once")
            << int(ScriptedTcpRegister::Reset) << true;
    QTest::newRow("connection reset, register back when the question comes again")
            << int(ScriptedTcpRegister::Reset) << false;
}

// The register ends under the link as a killed one does, and its services manager starts
// it again: the cash page's offer to connect brings the link and the mode back.
void TestMainWindow::yesReconnectsAfterTheRegisterEnded()
{
    QFETCH(int, ending);
    QFETCH(bool, backAtOnce);
    // Taken before any change and put back by the guard, which also runs when a failed check
    // leaves the test early. Without it the shortened time would carry over into later tests.
    const int restartMs = VentrixTimings::current().modeRestartMs;
    const auto restore = qScopeGuard(
            [&] { ventrixtest::setTiming(&VentrixTimings::modeRestartMs, restartMs); });
    // A change whose first Да meets no register cannot end; it starts over and asks again.
    if (!backAtOnce)
        ventrixtest::setTiming(&VentrixTimings::modeRestartMs, 1000);
    TcpRegisterLink link;
    ScriptedTcpRegister &tcp = link.tcp;
    const quint16 tcpPort = link.port;
    QVERIFY(tcpPort != 0);
    const QString connected = connectTo(link);
    QCOMPARE(statusText(), connected);
    tcp.kill(ScriptedTcpRegister::Ending(ending));
    const QString ended = QStringLiteral("No link to the register (localhost:%1): the register "
                                         "ended the connection")
                                  .arg(tcpPort);
    // The link reports itself down, then why.
    QTRY_COMPARE(statusMessage(), ended);
    QCOMPARE(statusText(), QStringLiteral("disconnected"));
    // Drops what the first link recorded, so that the codes checked below begin with the
    // reconnect.
    reg().forget();

    PromptRecorder &prompts = ventrixtest::prompts();
    int questions = 0;
    // Runs while a prompt is open, before its queued answer is given, so the register is listening
    // again by the time the Yes takes effect. Prompts without the question icon are not counted.
    // With backAtOnce false, the first question passes and the second one calls listen(). It must
    // return the same port, because the settings still name that one.
    prompts.whileShown = [&](const PromptRecorder::Prompt &prompt) {
        if (prompt.icon == QMessageBox::Question && ++questions == (backAtOnce ? 1 : 2))
            QCOMPARE(tcp.listen(), tcpPort);
    };
    // One Yes for each question expected: one when the register is back at once, two otherwise.
    prompts.answerNext(QMessageBox::Yes);
    if (!backAtOnce)
        prompts.answerNext(QMessageBox::Yes);
    QTest::mouseClick(child<QToolButton>("pbRegs"), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>("pageCashbox")
                              ->findChild<QPushButton *>(QStringLiteral("pbCancelCheck")),
                      Qt::LeftButton);

    // The receipt is cancelled last. The check below adds that the state was asked for first, so
    // the mode is known before the command goes out.
    QTRY_VERIFY(reg().codes().endsWith(FrCommand::CancelCheck));
    QCOMPARE(reg().codes().first(), FrCommand::DeviceState);
    QTRY_COMPARE(modeText(), QStringLiteral("ККТ: %1").arg(frModeName(FrMode::Registration)));
    QCOMPARE(statusText(), connected);
    QCOMPARE(questions, backAtOnce ? 1 : 2);
    // The question says why the link went.
    QCOMPARE(prompts.prompts().first().text,
             QStringLiteral("В настоящее время соединение с ККТ не установлено. "
                            "Установить связь с localhost:%1?\n")
                             .arg(tcpPort)
                     + ended);
    QTRY_COMPARE(prompts.last().text, QStringLiteral("Чек успешно отменен(аннулирован)"));
}

// kovar stopped (SIGSTOP): the connection stays, nothing answers. The wait ends within the
// program's bound for an answer, which the test shortens to sit it out, the status bar and
// the question say why, and once the register runs again the user connects anew.
void TestMainWindow::registerThatStopsAnsweringIsGivenUp()
{
    const ShortNoAnswerBound bound;
    TcpRegisterLink link;
    ScriptedTcpRegister &tcp = link.tcp;
    const quint16 tcpPort = link.port;
    QVERIFY(tcpPort != 0);
    const QString connected = connectTo(link);
    QCOMPARE(statusText(), connected);

    // Silenced only after the connect has succeeded, so the link is up when the command meets no
    // answer.
    tcp.setSilent(true);
    PromptRecorder &prompts = ventrixtest::prompts();
    // Declines the reconnect, which leaves the window disconnected with the reason on view for the
    // checks below.
    prompts.answerNext(QMessageBox::No);
    QTest::mouseClick(child<QToolButton>("pbRegs"), Qt::LeftButton);
    auto *cancelCheck = child<QWidget>("pageCashbox")
                                ->findChild<QPushButton *>(QStringLiteral("pbCancelCheck"));
    QTest::mouseClick(cancelCheck, Qt::LeftButton);
    // Compared right after the click, so the box has to come up within it and not with a later
    // event.
    QCOMPARE(visibleWaitBoxes(),
             QStringList {QStringLiteral("Перевод ККТ в кассовый режим(регистрации)")});

    const QString noAnswer
            = QStringLiteral("No link to the register (localhost:%1): the register does not "
                             "answer")
                      .arg(tcpPort);
    // The 30 seconds are only an upper limit for slow machines. The wait should end soon after the
    // shortened bound of 1500 ms.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 1, 30000);
    QCOMPARE(prompts.last().text, QStringLiteral("В настоящее время соединение с ККТ не "
                                                 "установлено. Установить связь с "
                                                 "localhost:%1?\n")
                                                  .arg(tcpPort)
                                          + noAnswer);
    QCOMPARE(statusMessage(), noAnswer);
    QCOMPARE(statusText(), QStringLiteral("disconnected"));
    QTRY_VERIFY(visibleWaitBoxes().isEmpty());

    tcp.setSilent(false);
    prompts.answerNext(QMessageBox::Yes);
    QTest::mouseClick(cancelCheck, Qt::LeftButton);
    QTRY_COMPARE(prompts.last().text, QStringLiteral("Чек успешно отменен(аннулирован)"));
    // The question answered with No, the question answered with Yes, and the message that the
    // receipt was cancelled.
    QCOMPARE(prompts.count(), 3);
    QCOMPARE(statusText(), connected);
    QCOMPARE(statusMessage(), QString());
    // The first connect and the one after the Yes. A third would mean that the window also
    // connected after the No.
    QCOMPARE(tcp.connections(), 2);
}

// "Обновить" with the link down: after the Yes its wait box is up while the link comes, and
// ends within the program's bound, which the test shortens to sit it out, when the register
// takes the connection and answers nothing.
void TestMainWindow::cashTotalsOfferedToASilentRegisterEndTheirWait()
{
    const ShortNoAnswerBound bound;
    TcpRegisterLink link;
    QVERIFY(link.port != 0);
    // Silent from the start: the TCP connection is accepted, but nothing sent over it gets an
    // answer.
    link.tcp.setSilent(true);
    // Done by hand because connectTo() is not used here. Without a main window the root would show
    // no wait box.
    ventrixtest::root().setMainWindow(m_window.get());
    QTest::mouseClick(child<QToolButton>("pbRegs"), Qt::LeftButton);
    auto *page = child<QWidget>("pageCashbox");
    auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("mainTabWidget"));
    // The button sits on this tab and takes a mouse click only while the tab is shown.
    tabs->setCurrentWidget(page->findChild<QWidget *>(QStringLiteral("tabInOutMoney")));

    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.answerNext(QMessageBox::Yes);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pbKKTMoneyRequest")),
                      Qt::LeftButton);
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Question);
    QTRY_COMPARE(visibleWaitBoxes(), QStringList {QStringLiteral("Запрос информации о наличных")});
    // The status follows the connection alone, so it says connected although the register answers
    // nothing.
    QTRY_COMPARE(statusText(), QStringLiteral("connected to localhost:%1").arg(link.port));

    QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 2, 30000);
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QCOMPARE(prompts.last().text,
             QStringLiteral("No link to the register (localhost:%1): the register does not answer")
                     .arg(link.port));
    QVERIFY(visibleWaitBoxes().isEmpty());
    // The missing answer ends the wait with a warning and does not lead to another attempt to
    // connect.
    QCOMPARE(link.tcp.connections(), 1);
}

void TestMainWindow::secondWaitBoxHidesTheFirst()
{
    // A QPointer turns null when its widget is deleted, which lets the checks below tell a hidden
    // box from a deleted one.
    QPointer<WaitMessageWidget> first = m_window->showWaitWidget(QStringLiteral("first"));
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowModality(), Qt::NonModal);
    QCOMPARE(first->text(), QStringLiteral("first"));

    QPointer<WaitMessageWidget> second = m_window->showWaitWidget(QStringLiteral("second"));
    QVERIFY(second && second->isVisible());
    QCOMPARE(second->windowModality(), Qt::NonModal);
    // Hidden, not deleted: it stays a child of the window.
    QVERIFY(first);
    QVERIFY(!first->isVisible());
    QCOMPARE(first->parentWidget(), m_window.get());

    m_window->closeWaitWidget();
    QVERIFY(second && !second->isVisible());
    // Closing again with no box showing is allowed and must delete neither of them.
    m_window->closeWaitWidget();
    QVERIFY(first && second);
}

void TestMainWindow::rootShowsWaitBoxesOnlyWithAMainWindow()
{
    FrCfgRoot &root = ventrixtest::root();
    // The root has no main window at this point because cleanup() took it away after the test
    // before. It then returns null for a box, and closing must do nothing.
    QVERIFY(!root.showWaitWidget(QStringLiteral("nothing")));
    root.closeWaitWidget();

    root.setMainWindow(m_window.get());
    QPointer<WaitMessageWidget> box = root.showWaitWidget(QStringLiteral("Loading"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->parentWidget(), m_window.get());
    root.closeWaitWidget();
    QVERIFY(!box->isVisible());
}

void TestMainWindow::waitBoxStepsAsideWhilePrompting_data()
{
    // What happens while the prompt is shown, and whether a wait box shows afterwards.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("shownAfter");

    QTest::newRow("the wait goes on") << QString() << QStringLiteral("Waiting");
    QTest::newRow("the wait ends") << QStringLiteral("close") << QString();
    QTest::newRow("the wait ends with the answer") << QStringLiteral("close after") << QString();
    QTest::newRow("another wait begins") << QStringLiteral("replace") << QStringLiteral("Next");
    QTest::newRow("a prompt within the prompt")
            << QStringLiteral("nest") << QStringLiteral("Waiting");
}

void TestMainWindow::waitBoxStepsAsideWhilePrompting()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, shownAfter);
    FrCfgRoot &root = ventrixtest::root();
    PromptRecorder &prompts = ventrixtest::prompts();
    root.setMainWindow(m_window.get());
    WaitMessageWidget *first = root.showWaitWidget(QStringLiteral("Waiting"));
    ShowCounter firstShows;
    // Installed after the box is already up, so its first showing is not counted and a count of 1
    // means that it came back once.
    first->installEventFilter(&firstShows);

    QStringList visibleMeanwhile;
    const auto visibleBoxes = [this] {
        QStringList texts;
        for (const WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>()) {
            if (box->isVisible())
                texts << box->text();
        }
        return texts;
    };
    // Called for every prompt and records the visible boxes on entry. For the outer one it then
    // plays the row's action and records again, which catches a box the action itself brought up.
    // In the nest row, the inner question enters this function again and leaves at the title
    // check, so the boxes are looked at three times.
    prompts.whileShown = [&](const PromptRecorder::Prompt &prompt) {
        visibleMeanwhile << visibleBoxes();
        if (prompt.title != QLatin1String("Outer"))
            return;
        if (meanwhile == QLatin1String("close"))
            root.closeWaitWidget();
        else if (meanwhile == QLatin1String("replace"))
            root.showWaitWidget(QStringLiteral("Next"));
        else if (meanwhile == QLatin1String("nest"))
            root.prompts().question(m_window.get(), QStringLiteral("Inner"), QStringLiteral("?"));
        visibleMeanwhile << visibleBoxes();
    };

    root.prompts().warning(m_window.get(), QStringLiteral("Outer"), QStringLiteral("!"));
    // Appending an empty list adds nothing, so this stays empty only if no box was visible at any
    // of those moments. Otherwise the message names the boxes.
    QVERIFY2(visibleMeanwhile.isEmpty(), qPrintable(visibleMeanwhile.join(QLatin1Char(','))));
    // The wait ends right after the prompt returns, before the event loop has run again. A box due
    // to come back must then stay hidden.
    if (meanwhile == QLatin1String("close after"))
        root.closeWaitWidget();
    QTRY_COMPARE(visibleBoxes(), shownAfter.isEmpty() ? QStringList() : QStringList {shownAfter});
    // Shown again only when its wait goes on: one whose wait ended with the answer does not
    // flash up in between.
    QTest::qWait(50);
    // The nest row also expects 1, not 2: the end of the inner prompt must not bring the box back
    // while the outer one is still open.
    QCOMPARE(firstShows.shows, shownAfter == QLatin1String("Waiting") ? 1 : 0);

    // Every kind of prompt steps the box aside.
    prompts.whileShown
            = [&](const PromptRecorder::Prompt &) { visibleMeanwhile << visibleBoxes(); };
    // The list is still empty from the first part, so the single check after the four prompts
    // covers them all.
    root.showWaitWidget(QStringLiteral("Again"));
    bool ok = false;
    root.prompts().text(m_window.get(), QStringLiteral("t"), QStringLiteral("l"), QLineEdit::Normal,
                        QString(), &ok);
    root.prompts().openFileName(m_window.get(), QStringLiteral("o"), QString(), QString());
    root.prompts().saveFileName(m_window.get(), QStringLiteral("s"), QString(), QString());
    root.prompts().existingDirectory(m_window.get(), QStringLiteral("d"), QString());
    QVERIFY(visibleMeanwhile.isEmpty());
    QTRY_COMPARE(visibleBoxes(), QStringList {QStringLiteral("Again")});
    root.closeWaitWidget();
}

void TestMainWindow::receivedReceiptShowsTheLastReceiptPage()
{
    // The page's signal is emitted by hand, so no receipt has to be fetched from the register. The
    // window must have switched by the time the emit returns, as the checks do not wait.
    Q_EMIT child<CheckWidget>("pageCheck")->checkRecieved();
    QCOMPARE(pages()->currentWidget()->objectName(), QStringLiteral("pageCheck"));
    QVERIFY(child<QToolButton>("tbCheck")->isChecked());
    QVERIFY(!child<QToolButton>("pbServiceMode")->isChecked());
}

void TestMainWindow::requestForThePortSettingsShowsTheServicePage()
{
    QTest::mouseClick(child<QToolButton>("pbRegs"), Qt::LeftButton);
    // The window has not been made the root's main window here, so it has to listen to the root's
    // signal on its own account.
    Q_EMIT ventrixtest::root().needShowFrRs232Settings();
    QCOMPARE(pages()->currentWidget()->objectName(), QStringLiteral("pageServiceMode"));
    // The mode button that was checked stays checked.
    QVERIFY(child<QToolButton>("pbRegs")->isChecked());
}

void TestMainWindow::firmwareTestRunsAsADialogOfItsOwn()
{
    QPointer<TestFirmvareDialog> shown;
    PromptRecorder &prompts = ventrixtest::prompts();
    // The handler runs while the dialog is open and has to close it, or the call that shows it
    // would not return.
    prompts.answerNextDialog<TestFirmvareDialog>([&](TestFirmvareDialog *dialog) {
        shown = dialog;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                          Qt::LeftButton);
    });

    // No menu, button or action of the window leads to the test: its slot alone does.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "on_actFirmwareTest_triggered"));
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().dialogClass, QStringLiteral("TestFirmvareDialog"));
    QCOMPARE(prompts.last().title, QStringLiteral("Тестирование прошивки"));
    QVERIFY(!prompts.last().hadParent);
    // Closed with "Закрыть" and gone.
    QVERIFY(!shown);
    QVERIFY(reg().codes().isEmpty());
}

VENTRIX_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
