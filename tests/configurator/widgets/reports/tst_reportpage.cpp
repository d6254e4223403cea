// The report page in the main window, pressed as a user presses it, against the scripted
// register behind the real command controller.

#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "ui/waitmessagewidget.h"
#include "widgets/reports/reportmodewidget.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// Long enough never to restart a mode change that is under way on a loaded machine.
constexpr int NoRestartMs = 600000;
// Used where a restart is wanted: failedModeChange() lets a failed mode change start over after
// 200 ms instead of the ten minutes that init() sets.
constexpr int QuickRestartMs = 200;
// Short pause between state re-reads, so a test that has to enter a mode first doesn't spend the
// program's normal wait on it.
constexpr int QuickRereadMs = 20;

using Codes = QList<quint8>;
using Prompt = PromptRecorder::Prompt;

// The same scripted register serves every test, so answers, holds and recorded commands would
// carry over from one test to the next if init() didn't clear them.
ScriptedRegisterController &reg()
{
    return ventrixtest::scriptedRegister();
}

PromptRecorder &prompts()
{
    return ventrixtest::prompts();
}

// Builds the answer to a device state request from its mode byte. 0x00 stands for the select mode,
// from which the page has to enter a mode; passing the mode a report needs skips the EnterMode
// step.
QByteArray state(quint8 modeByte)
{
    return ScriptedRegisterController::stateAnswer(modeByte);
}

// The register enters the mode from the select mode.
void scriptModeEntry(quint8 mode)
{
    // The one-time answer is used up first, the standing one serves every later request. For mode
    // 6 the page reads 0x00, sends EnterMode, reads 0x06 and goes on to its report.
    reg().answerOnce(FrCommand::DeviceState, state(0x00));
    reg().answer(FrCommand::DeviceState, state(mode));
}

// Keeps the order in which the prompts were shown, so one comparison checks both which prompts
// appeared and their sequence.
QStringList titles(const QList<Prompt> &list)
{
    QStringList result;
    for (const Prompt &prompt : list)
        result.append(prompt.title);
    return result;
}

} // namespace

// Drives one live main window through mouse and keyboard and compares three records: the commands
// the register received, the count of its buffer clearings, and the prompts shown. A typical test
// scripts the device state, presses a button, waits for the prompt that ends the action and then
// looks at the recorded codes and parameters. Holding an answer back freezes an action midway,
// which is how the tests press or type while something is pending. Buffer clearings are counted
// apart from the command codes, so they don't appear in the expected code lists.
class TestReportPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Qt Test calls init() and cleanup() around each test function and, for the data-driven ones,
    // around each row, so every row starts with a fresh link and empty records.
    void cleanup();

    void formAsBuilt();
    void button_data();
    void button();
    void noToTheQuestionSendsNothing_data();
    void noToTheQuestionSendsNothing();
    void cancelledCommentOpensTheShiftWithoutIt();
    void inputsAreReadWhenTheCommandIsSent();
    void lastPressWins();
    void documentNumberBeyondTheRangeIsRefusedAtInput_data();
    void documentNumberBeyondTheRangeIsRefusedAtInput();
    void answerWhileAnotherActionIsPending_data();
    void answerWhileAnotherActionIsPending();
    void errorAnswer_data();
    void errorAnswer();
    void failedModeChange_data();
    void failedModeChange();

private:
    // Looked up by object name on each call, so no page pointer has to be kept in step with the
    // window's lifetime.
    ReportModeWidget *page() const
    {
        return ventrixtest::child<ReportModeWidget>(*m_window, "pageReports");
    }
    // A widget of the report page (other pages have widgets of the same names).
    template<typename T>
    T *child(const QString &name) const
    {
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid during the lookup but must not be stored.
        return ventrixtest::child<T>(*page(), name.toLatin1().constData());
    }
    void showTabOf(QWidget *widget);
    void click(const QString &buttonName);
    void typeNumber(const QString &spinBoxName, const QString &digits);
    void selectTag(const QString &text);
    QString waitBoxText() const;
    // Returns once the controller has handled everything queued before: the register's
    // commands are answered one at a time, in order.
    void settle();

    // Built once in initTestCase() and shared by all tests. Spin box values and the selected tab
    // survive from test to test, so a test must type every number its expected payload depends on.
    std::unique_ptr<MainWindow> m_window;
};

void TestReportPage::initTestCase()
{
    // The window stays owned here; the test root receives a plain pointer, which cleanupTestCase()
    // takes back.
    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    m_window->show();
    // Later checks rely on isVisible() and on mouse clicks at real positions, so the window has to
    // be on screen before the first press.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ventrixtest::press(*m_window, "pbReports");
    QCOMPARE(ventrixtest::child<QStackedWidget>(*m_window, "mainTabs")->currentWidget(), page());
}

void TestReportPage::cleanupTestCase()
{
    // The root lets go of its pointer before the window is destroyed; in the reverse order it
    // would be left holding a dangling pointer.
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
}

void TestReportPage::init()
{
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    // With a ten-minute restart, a slow run can't add a second round of state and mode commands to
    // the exact code lists the tests compare.
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, NoRestartMs);
    // Old answers and holds go before the link comes up, so nothing scripted by the previous test
    // can affect the connection.
    reg().clearScript();
    reg().forget();
    QVERIFY(reg().connectLink());
    // The main window clears the register's task buffer when the link comes up.
    QTRY_COMPARE(reg().clearRequests(), 1);
    // Drops the clearing caused by the connection itself. From here the count starts at zero, and
    // a press that starts a mode change accounts for one clearing.
    reg().forget();
    prompts().clear();
}

void TestReportPage::cleanup()
{
    // The window outlives the test, so a wait box left open by an unfinished action would show up
    // in the next test's waitBoxText().
    m_window->closeWaitWidget();
    reg().stop();
}

// Brings the tab holding the widget to the front by clicking the tab bar, since a widget on a
// hidden tab can't be pressed or typed into. A tab that is already current isn't clicked again,
// and the closing check stops a helper from acting on an invisible widget.
void TestReportPage::showTabOf(QWidget *widget)
{
    auto *tabs = child<QTabWidget>(QStringLiteral("tabWidget"));
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(widget) && tabs->currentIndex() != i)
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                              tabs->tabBar()->tabRect(i).center());
    }
    QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
}

void TestReportPage::click(const QString &buttonName)
{
    auto *button = child<QPushButton>(buttonName);
    showTabOf(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The digits go in as key presses rather than through setValue(), so the spin box's own input
// check applies; documentNumberBeyondTheRangeIsRefusedAtInput() depends on that.
void TestReportPage::typeNumber(const QString &spinBoxName, const QString &digits)
{
    auto *spinBox = child<QSpinBox>(spinBoxName);
    showTabOf(spinBox);
    ventrixtest::typeInto(spinBox, digits);
}

void TestReportPage::selectTag(const QString &text)
{
    auto *combo = child<QComboBox>(QStringLiteral("cbRegTags"));
    showTabOf(combo);
    // findText() gives -1 for a text that isn't in the list; the comparison below then reports the
    // tag that could not be selected.
    ventrixtest::chooseItem(combo, combo->findText(text));
    QCOMPARE(combo->currentText(), text);
}

// Hidden boxes may still exist as children of the window, so visibility decides. An empty result
// means that no wait is being shown.
QString TestReportPage::waitBoxText() const
{
    for (WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>()) {
        if (box->isVisible())
            return box->text();
    }
    return QString();
}

// Sends a state request of its own and waits for the answer with that request's tid; an answer to
// an earlier command doesn't end the wait. It gives a fixed point after which "nothing happened"
// can be checked. The request is recorded like any other, so it adds one DeviceState to the codes.
void TestReportPage::settle()
{
    // The spy must exist before the request is sent, or a quick answer could be missed.
    QSignalSpy answers(&reg(), &FrCommandsController::assyncAnswer);
    const quint8 tid = reg().sendGetFrStateCommand(false);
    QTRY_VERIFY(std::any_of(answers.cbegin(), answers.cend(), [tid](const QList<QVariant> &args) {
        return args.first().value<quint8>() == tid;
    }));
}

void TestReportPage::formAsBuilt()
{
    // A separate page is built so that numbers, tags and tabs changed by other tests on the shared
    // window don't affect the checks.
    ReportModeWidget fresh;
    QCOMPARE(fresh.size(), QSize(767, 583));
    auto *tabs = fresh.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabFnReports"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Отчеты по ФН"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Статистика по кассе"));

    // Captions are compared with their line breaks, since those decide how the text is laid out on
    // the button.
    const QList<QPair<QString, QString>> captions = {
            {QStringLiteral("pbFdByNumberReport"), QStringLiteral("Печатать ФД\nпо номеру")},
            {QStringLiteral("pbTicketByFdNumber"),
             QStringLiteral("Печать квитанции о получении\nФД в ОФД по номеру")},
            {QStringLiteral("pbReg2Report"), QStringLiteral("Отчет о регистрации\nпо номеру")},
            {QStringLiteral("pbRegTagReport"), QStringLiteral("Отчет о параметре\nфискализации")},
            {QStringLiteral("pbRegTagReport2"),
             QStringLiteral("Отчет о параметре\nфискализации по номеру")},
            {QStringLiteral("pbFdByNumberTLVReport"), QStringLiteral("Печать ФД в TLV\nформате")},
            {QStringLiteral("pbRegReport"), QStringLiteral("Отчет о регистрации")},
            {QStringLiteral("pbNoTicketReport"),
             QStringLiteral("Отчет о количестве ФД\nбез квитанции")},
            {QStringLiteral("pbOpenCycleReport"), QStringLiteral("Отчет об\nоткрытии смены")},
            {QStringLiteral("pbCloseCycleReport"), QStringLiteral("Отчет о\nзакрытии смены")},
            {QStringLiteral("pbCurrentCalculationReport"),
             QStringLiteral("Отчет о текущем\nсостоянии расчетов")},
            {QStringLiteral("pushButton"), QStringLiteral("Общее\nгашение")},
            {QStringLiteral("pbCloseFnArchive"), QStringLiteral("Закрытие архива\nФН")},
            {QStringLiteral("pbXReportFull"),
             QStringLiteral("Статистика по\nкассе за смену(полная)")},
            {QStringLiteral("pbXReportShort"),
             QStringLiteral("Статистика по\nкассе за смену(краткая)")},
    };
    for (const auto &caption : captions)
        QCOMPARE(fresh.findChild<QPushButton *>(caption.first)->text(), caption.second);

    // The maximum also bounds what can be typed: eight digits fit for a document number only when
    // they are exactly 10000000, two digits for a report number.
    const QList<QPair<QString, int>> ranges = {
            {QStringLiteral("sbFdByNumber"), 10000000},
            {QStringLiteral("sbFdNumberForTicket"), 10000000},
            {QStringLiteral("sbRegNumberReport"), 99},
            {QStringLiteral("sbRegTagRepNum"), 99},
            {QStringLiteral("sbFdByNumberTLV"), 10000000},
    };
    for (const auto &range : ranges) {
        const auto *spinBox = fresh.findChild<QSpinBox *>(range.first);
        QCOMPARE(spinBox->minimum(), 0);
        QCOMPARE(spinBox->maximum(), range.second);
    }

    // Order matters as well as content, because item i is compared with row i. The number stored
    // as item data is what goes into the request: 1017 for "ИНН ОФД" appears as f9 03 in the
    // payloads of button_data().
    const QList<QPair<int, QString>> tags = {
            {1037, QStringLiteral("Регистрационный номер ККТ")},
            {1048, QStringLiteral("Наименование пользователя")},
            {1018, QStringLiteral("ИНН пользователя")},
            {1036, QStringLiteral("Номер автомата")},
            {1009, QStringLiteral("Адрес установки")},
            {1187, QStringLiteral("Место установки")},
            {1017, QStringLiteral("ИНН ОФД")},
            {1046, QStringLiteral("Наименование ОФД")},
            {1057, QStringLiteral("Признак агента")},
            {1062, QStringLiteral("Система налогообложения")},
            {1002, QStringLiteral("Автономный режим")},
            {1109, QStringLiteral("Признак услуги")},
            {1056, QStringLiteral("Шифрование")},
    };
    const auto *combo = fresh.findChild<QComboBox *>(QStringLiteral("cbRegTags"));
    // Equal counts come first: extra items at the end of the combo box would pass the loop
    // unnoticed.
    QCOMPARE(combo->count(), tags.size());
    for (int i = 0; i < tags.size(); ++i) {
        QCOMPARE(combo->itemText(i), tags.at(i).second);
        QCOMPARE(combo->itemData(i).toInt(), tags.at(i).first);
    }

    // Building the page sends nothing.
    QVERIFY(reg().codes().isEmpty());
    // Counted separately because a buffer clearing doesn't show among the codes.
    QCOMPARE(reg().clearRequests(), 0);
}

// One row for each button of the page, with the mode it needs, the wait text, the command and its
// exact parameters. The payloads follow from the numbers that button() types before every press.
void TestReportPage::button_data()
{
    QTest::addColumn<QString>("button");
    // Title of the prompt that precedes the command, either a text input or a yes/no question;
    // empty when the press starts the mode change without asking.
    QTest::addColumn<QString>("asked");
    QTest::addColumn<quint8>("mode");
    QTest::addColumn<QString>("waitText");
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("message");

    const QString fnAccess = QStringLiteral("Перевод ККТ в режим доступа к ФН");
    const QString statistics = QStringLiteral("Перевод ККТ в режим снятия статистики");
    const QString statisticsDone = QStringLiteral("Формирование статистики выполнено");
    const QString built = QStringLiteral("Отчет построен");

    // The comment "Иванов" goes in CP866.
    QTest::newRow("open shift") << "pbOpenCycleReport"
                                << "Открытие смены" << quint8(1)
                                << "Перевод ККТ в режим регистрации" << FrCommand::OpenShift
                                << QByteArray::fromHex("0088a2a0adaea2") << "Смена успешно открыта";
    QTest::newRow("close shift") << "pbCloseCycleReport"
                                 << "" << quint8(3) << "Перевод ККТ в режим снятия Z отчета"
                                 << FrCommand::ReportWithClearing << QByteArray()
                                 << "Смена успешно закрыта";
    QTest::newRow("common clearing")
            << "pushButton"
            << "Подтверждение" << quint8(3) << "Перевод ККТ в режим" << FrCommand::CommonClearing
            << QByteArray() << "Общее гашение выполнено";
    // This report and the two statistics share one command code and mode 2; the single parameter
    // byte tells them apart: 09, 01 and 04.
    QTest::newRow("current settlement report")
            << "pbCurrentCalculationReport"
            << "" << quint8(2) << "Перевод ККТ в режим снятия отчета"
            << FrCommand::ReportWithoutClearing << QByteArray::fromHex("09")
            << "Формирование отчета выполнено";
    QTest::newRow("full statistics")
            << "pbXReportFull"
            << "" << quint8(2) << statistics << FrCommand::ReportWithoutClearing
            << QByteArray::fromHex("01") << statisticsDone;
    QTest::newRow("short statistics")
            << "pbXReportShort"
            << "" << quint8(2) << statistics << FrCommand::ReportWithoutClearing
            << QByteArray::fromHex("04") << statisticsDone;
    QTest::newRow("close the archive")
            << "pbCloseFnArchive"
            << "Внимание!!!" << quint8(6) << fnAccess << FrCommand::CloseArchive << QByteArray()
            << "Фрхив ФН успешно закрыт";
    // The typed 1234567 is sent as decimal digits, two to a byte, with a leading zero to fill the
    // first byte: 01 23 45 67.
    QTest::newRow("document by number")
            << "pbFdByNumberReport"
            << "" << quint8(6) << fnAccess << FrCommand::DocumentByNumber
            << QByteArray::fromHex("01234567") << built;
    // Here the number is binary, low byte first, in four bytes after the leading 41: 258 is
    // 0x0102, so 02 01 00 00.
    QTest::newRow("OFD ticket of document 258")
            << "pbTicketByFdNumber"
            << "" << quint8(6) << fnAccess << FrCommand::ReadFiscalStorage
            << QByteArray::fromHex("4102010000") << built;
    QTest::newRow("registration report") << "pbRegReport"
                                         << "" << quint8(6) << fnAccess
                                         << FrCommand::RegistrationReport << QByteArray() << built;
    // Same layout as the ticket request, with 43 in front and the 7 widened to four bytes.
    QTest::newRow("registration report 7")
            << "pbReg2Report"
            << "" << quint8(6) << fnAccess << FrCommand::ReadFiscalStorage
            << QByteArray::fromHex("4307000000") << built;
    QTest::newRow("documents without ticket")
            << "pbNoTicketReport"
            << "" << quint8(6) << fnAccess << FrCommand::ReadFiscalStorage
            << QByteArray::fromHex("42") << built;
    // The tag is two bytes, low byte first: 1017 is 0x03f9, hence f9 03 after the 44.
    QTest::newRow("parameter OFD INN")
            << "pbRegTagReport"
            << "" << quint8(6) << fnAccess << FrCommand::ReadFiscalStorage
            << QByteArray::fromHex("44f903") << built;
    // Also starts with 44, but the report number is put between it and the tag as a single byte,
    // 05.
    QTest::newRow("parameter OFD INN of report 5")
            << "pbRegTagReport2"
            << "" << quint8(6) << fnAccess << FrCommand::ReadFiscalStorage
            << QByteArray::fromHex("4405f903") << built;
    // The largest number the input takes goes whole.
    QTest::newRow("document 10000000 in TLV")
            << "pbFdByNumberTLVReport"
            << "" << quint8(6) << fnAccess << FrCommand::DocumentByNumberInTags
            << QByteArray::fromHex("10000000") << built;
}

// Runs one press from start to finish: wait box, optional question, mode entry, command, closing
// message. The wait box is checked straight after the click and must be gone once the message has
// been shown.
void TestReportPage::button()
{
    QFETCH(QString, button);
    QFETCH(QString, asked);
    QFETCH(quint8, mode);
    QFETCH(QString, waitText);
    QFETCH(quint8, code);
    QFETCH(QByteArray, payload);
    QFETCH(QString, message);

    // Every input is filled for every row, each with a different value. A button that reads its
    // neighbour's field then produces a wrong payload instead of passing by chance.
    typeNumber(QStringLiteral("sbFdByNumber"), QStringLiteral("1234567"));
    typeNumber(QStringLiteral("sbFdNumberForTicket"), QStringLiteral("258"));
    typeNumber(QStringLiteral("sbRegNumberReport"), QStringLiteral("7"));
    selectTag(QStringLiteral("ИНН ОФД"));
    typeNumber(QStringLiteral("sbRegTagRepNum"), QStringLiteral("5"));
    typeNumber(QStringLiteral("sbFdByNumberTLV"), QStringLiteral("10000000"));
    scriptModeEntry(mode);
    // Answers the comment input of the open shift row; the other rows show no text input.
    prompts().answerNextText(QStringLiteral("Иванов"));
    if (!asked.isEmpty())
        prompts().answerNext(QMessageBox::Yes);

    click(button);
    QCOMPARE(waitBoxText(), waitText);
    // The closing message makes one prompt, a question or comment input before it makes two.
    // Waiting for it also means that the report has been answered.
    QTRY_COMPARE(prompts().count(), asked.isEmpty() ? 1 : 2);
    QVERIFY(waitBoxText().isEmpty());

    // The full list is compared, so a repeated state request or a second report would fail the row
    // as surely as a wrong code.
    QCOMPARE(reg().codes(),
             (Codes {FrCommand::DeviceState, FrCommand::EnterMode, FrCommand::DeviceState, code}));
    // Index 1 is the EnterMode command, and its first parameter byte must be the mode this button
    // needs.
    QCOMPARE(quint8(reg().commands().at(1).params.at(0)), mode);
    QCOMPARE(reg().commands().last().params, payload);

    const QList<Prompt> shown = prompts().prompts();
    if (!asked.isEmpty())
        QCOMPARE(shown.first().title, asked);
    const Prompt info = shown.last();
    QCOMPARE(info.icon, QMessageBox::Information);
    QCOMPARE(info.title, QStringLiteral("Инфо"));
    QCOMPARE(info.text, message);
    QCOMPARE(info.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The message belongs to the report page, not to the main window around it.
    QCOMPARE(info.parent.data(), page());
}

void TestReportPage::noToTheQuestionSendsNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("question");

    QTest::newRow("common clearing")
            << "pushButton"
            << "Подтверждение"
            << "Внимание! Необнуляемые регистры в ККТ и наличночть будут обнулены. Вы "
               "действительно хотите продолжить?";
    QTest::newRow("close the archive") << "pbCloseFnArchive"
                                       << "Внимание!!!"
                                       << "Вы действительно хотите выполнить закрытие архива ФН?";
}

// Presses a button whose question is declined while another report is waiting, then lets that
// report finish. This shows both that No sends nothing and that it doesn't cancel what was already
// under way.
void TestReportPage::noToTheQuestionSendsNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, question);

    // A report already waits for its mode; the refused press leaves it pending.
    reg().answer(FrCommand::DeviceState, state(0x06));
    // The state answer is held back, so the registration report stays between its press and its
    // command for as long as the test needs.
    reg().hold(FrCommand::DeviceState);
    click(QStringLiteral("pbRegReport"));
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState}));

    prompts().answerNext(QMessageBox::No);
    click(button);
    QCOMPARE(prompts().count(), 1);
    const Prompt asked = prompts().last();
    QCOMPARE(asked.icon, QMessageBox::Question);
    QCOMPARE(asked.title, title);
    QCOMPARE(asked.text, question);
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // Neither can be undone: Enter alone does nothing.
    QCOMPARE(asked.defaultButton, QMessageBox::No);
    // The pending report's wait box, back once the question has been answered.
    QTRY_COMPARE(waitBoxText(), QStringLiteral("Перевод ККТ в режим доступа к ФН"));
    // The one clearing comes from the first press; declining the question must not add another.
    QCOMPARE(reg().clearRequests(), 1);

    // The hold is lifted before the release, so the waiting answer goes out and later state
    // requests would be answered at once.
    reg().hold(FrCommand::DeviceState, false);
    reg().release();
    QTRY_COMPARE(prompts().count(), 2);
    QCOMPARE(prompts().last().text, QStringLiteral("Отчет построен"));
    // The list holds the first report's two commands and nothing from the declined button.
    QCOMPARE(reg().codes(), (Codes {FrCommand::DeviceState, FrCommand::RegistrationReport}));
}

// No text answer is scripted, so the input counts as cancelled. Cancelling drops the comment but
// doesn't stop the shift from being opened, unlike a No to the two questions above.
void TestReportPage::cancelledCommentOpensTheShiftWithoutIt()
{
    scriptModeEntry(1);
    click(QStringLiteral("pbOpenCycleReport"));
    QTRY_COMPARE(prompts().count(), 2);
    const Prompt input = prompts().prompts().first();
    QCOMPARE(input.kind, Prompt::Text);
    QCOMPARE(input.title, QStringLiteral("Открытие смены"));
    QCOMPARE(input.text, QStringLiteral("Введите комментарий для отчета об открытии смены"));
    QCOMPARE(input.echo, QLineEdit::Normal);
    QVERIFY(input.initial.isEmpty());
    QCOMPARE(reg().commands().last().code, FrCommand::OpenShift);
    // A lone zero byte: the same leading 00 as in the open shift row of button_data(), with no
    // comment bytes after it.
    QCOMPARE(reg().commands().last().params, QByteArray(1, '\0'));
    QCOMPARE(prompts().last().text, QStringLiteral("Смена успешно открыта"));
}

// Changes the number after the press but before the mode is confirmed. The page reads the field
// when it builds the command, so the later value is sent.
void TestReportPage::inputsAreReadWhenTheCommandIsSent()
{
    typeNumber(QStringLiteral("sbFdByNumber"), QStringLiteral("100"));
    reg().answer(FrCommand::DeviceState, state(0x06));
    reg().hold(FrCommand::DeviceState);
    click(QStringLiteral("pbFdByNumberReport"));
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState}));

    typeNumber(QStringLiteral("sbFdByNumber"), QStringLiteral("4321"));
    reg().hold(FrCommand::DeviceState, false);
    reg().release();
    QTRY_COMPARE(prompts().count(), 1);
    QCOMPARE(reg().commands().last().code, FrCommand::DocumentByNumber);
    // 4321 fills two bytes with no padding. A value taken at the press would have been 100, sent
    // as 01 00.
    QCOMPARE(reg().commands().last().params, QByteArray::fromHex("4321"));
}

// A new press replaces the pending action rather than queueing behind it, although the first
// press's state request is still unanswered.
void TestReportPage::lastPressWins()
{
    reg().answer(FrCommand::DeviceState, state(0x06));
    reg().hold(FrCommand::DeviceState);
    click(QStringLiteral("pbXReportFull"));
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState}));

    // The second press starts a mode change of its own; the first report is never sent.
    click(QStringLiteral("pbNoTicketReport"));
    QCOMPARE(waitBoxText(), QStringLiteral("Перевод ККТ в режим доступа к ФН"));
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState, FrCommand::DeviceState}));
    // Both presses started a mode change, and each of them cleared the register's buffer.
    QCOMPARE(reg().clearRequests(), 2);
    reg().hold(FrCommand::DeviceState, false);
    reg().release();
    QTRY_COMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().text, QStringLiteral("Отчет построен"));
    // Two state answers arrive after the release, yet one report follows. A page that acted on
    // both answers would send a second command here.
    QCOMPARE(reg().codes(), (Codes {FrCommand::DeviceState, FrCommand::DeviceState,
                                    FrCommand::ReadFiscalStorage}));
    QCOMPARE(reg().commands().last().params, QByteArray::fromHex("42"));
}

void TestReportPage::documentNumberBeyondTheRangeIsRefusedAtInput_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("document by number") << "sbFdByNumber"
                                        << "pbFdByNumberReport" << QByteArray::fromHex("01234567");
    QTest::newRow("document in TLV") << "sbFdByNumberTLV"
                                     << "pbFdByNumberTLVReport" << QByteArray::fromHex("01234567");
    // The ticket request carries the number in binary, low byte first: 1234567 is 0x12d687, so 87
    // d6 12 00 after the 41. The two rows above send the same number as decimal digits.
    QTest::newRow("OFD ticket") << "sbFdNumberForTicket"
                                << "pbTicketByFdNumber" << QByteArray::fromHex("4187d61200");
}

// Types 123456789 and expects 1234567. Adding the 8 would make 12345678, above 10000000, so it is
// refused; the 9 would make 12345679 and is refused too. The report then goes out with the seven
// digits shown.
void TestReportPage::documentNumberBeyondTheRangeIsRefusedAtInput()
{
    QFETCH(QString, spinBox);
    QFETCH(QString, button);
    QFETCH(QByteArray, payload);

    // The digit that would take the number past 10000000 does not go in.
    typeNumber(spinBox, QStringLiteral("123456789"));
    QCOMPARE(child<QSpinBox>(spinBox)->text(), QStringLiteral("1234567"));
    QCOMPARE(child<QSpinBox>(spinBox)->value(), 1234567);

    reg().answer(FrCommand::DeviceState, state(0x06));
    click(button);
    QTRY_COMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().text, QStringLiteral("Отчет построен"));
    QCOMPARE(reg().commands().last().params, payload);
}

void TestReportPage::answerWhileAnotherActionIsPending_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<quint8>("firstMode");
    QTest::addColumn<quint8>("firstCode");
    QTest::addColumn<QString>("second");
    // Text expected when the first report's late answer arrives; empty means that the answer must
    // pass without a message.
    QTest::addColumn<QString>("message");

    // In this row and the next the late answer is announced although a different action is
    // pending.
    QTest::newRow("0xAB while the registration report waits")
            << "pbFdByNumberReport" << quint8(6) << FrCommand::DocumentByNumber << "pbRegReport"
            << "Отчет построен";
    QTest::newRow("0xB6 while a statistics report waits")
            << "pbFdByNumberTLVReport" << quint8(6) << FrCommand::DocumentByNumberInTags
            << "pbXReportShort"
            << "Отчет построен";
    QTest::newRow("0xA8 while a document report waits")
            << "pbRegReport" << quint8(6) << FrCommand::RegistrationReport << "pbFdByNumberReport"
            << "";
    // Both buttons send the same command code and differ only in parameters, so the late answer
    // must not be taken for the result of the second report, which hasn't been sent. The next row
    // repeats this with the two statistics.
    QTest::newRow("0xA4 while another 0xA4 report waits for its mode")
            << "pbNoTicketReport" << quint8(6) << FrCommand::ReadFiscalStorage << "pbReg2Report"
            << "";
    QTest::newRow("0x67 while the other statistics waits for its mode")
            << "pbXReportFull" << quint8(2) << FrCommand::ReportWithoutClearing << "pbXReportShort"
            << "";
}

// The first report's command is on its way when the link goes down; the second press is
// left pending (the user declines to connect) when the first one's answer comes.
void TestReportPage::answerWhileAnotherActionIsPending()
{
    QFETCH(QString, first);
    QFETCH(quint8, firstMode);
    QFETCH(quint8, firstCode);
    QFETCH(QString, second);
    QFETCH(QString, message);

    reg().answer(FrCommand::DeviceState, state(firstMode));
    // Holds the report itself, not the state answer, so the first action is past its mode change
    // when the link drops.
    reg().hold(firstCode);
    click(first);
    QTRY_COMPARE(reg().codes(), (Codes {FrCommand::DeviceState, firstCode}));

    reg().dropLink();
    QTRY_VERIFY(!reg().isConnected());
    // Without a link the press leads to a prompt instead of a mode change. No answer is scripted
    // for it, and no wait box opens.
    click(second);
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().title, QStringLiteral("Внмиание"));
    QVERIFY(waitBoxText().isEmpty());

    // Created after the second press, so it counts just the answer about to be released.
    QSignalSpy answers(&reg(), &FrCommandsController::assyncAnswer);
    reg().release();
    QTRY_COMPARE(answers.count(), 1);
    if (message.isEmpty()) {
        QCOMPARE(prompts().count(), 1);
    } else {
        QCOMPARE(prompts().count(), 2);
        QCOMPARE(prompts().last().title, QStringLiteral("Инфо"));
        QCOMPARE(prompts().last().text, message);
    }
}

void TestReportPage::errorAnswer_data()
{
    QTest::addColumn<QByteArray>("errorAnswer");
    // Code whose text the warning must show; -1 marks an answer that leads to no warning.
    QTest::addColumn<int>("code");

    // With three bytes the second one is the result code, here 0x66. The two shorter answers below
    // carry no usable code and are reported as 0xFF, even though 5566 has the same second byte.
    QTest::newRow("result code") << QByteArray::fromHex("556600") << 0x66;
    QTest::newRow("two bytes") << QByteArray::fromHex("5566") << 0xFF;
    QTest::newRow("empty") << QByteArray() << 0xFF;
    // A result of 0 in a full-length answer is not treated as an error by the page, although the
    // controller still signals one.
    QTest::newRow("result 0") << QByteArray::fromHex("550000") << -1;
}

void TestReportPage::errorAnswer()
{
    QFETCH(QByteArray, errorAnswer);
    QFETCH(int, code);

    reg().answer(FrCommand::DeviceState, state(0x03));
    reg().refuseWith(FrCommand::ReportWithClearing, errorAnswer);
    QSignalSpy errors(&reg(), &FrCommandsController::assyncError);
    click(QStringLiteral("pbCloseCycleReport"));
    QTRY_COMPARE(errors.count(), 1);
    // Gives the page time to finish with the error. The row without a warning has no prompt to
    // wait for, so its check would otherwise prove nothing.
    settle();

    if (code < 0) {
        QCOMPARE(prompts().count(), 0);
        // The single clearing is the one made by the press; a result of 0 adds none.
        QCOMPARE(reg().clearRequests(), 1);
        return;
    }
    QCOMPARE(prompts().count(), 1);
    const Prompt warning = prompts().last();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, QStringLiteral("Внмиание!"));
    QCOMPARE(warning.text, frErrorText(quint8(code)));
    QCOMPARE(warning.parent.data(), page());
    // The page clears the register's task buffer after the error.
    QCOMPARE(reg().clearRequests(), 2);
}

void TestReportPage::failedModeChange_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<quint8>("mode");
    // Titles of all prompts in order. A failed entry into mode 3 is reported by a warning, while
    // modes 2 and 6 give up without one.
    QTest::addColumn<QStringList>("shown");

    const QString zReportError = QStringLiteral("Внмиание");
    QTest::newRow("mode 3, close shift")
            << "pbCloseCycleReport" << quint8(3) << QStringList {zReportError};
    QTest::newRow("mode 3, common clearing")
            << "pushButton" << quint8(3)
            << QStringList {QStringLiteral("Подтверждение"), zReportError};
    QTest::newRow("mode 2") << "pbCurrentCalculationReport" << quint8(2) << QStringList();
    QTest::newRow("mode 6") << "pbRegReport" << quint8(6) << QStringList();
}

// The entry fails with an answer that carries no result code; the base starts the change
// over and the register gets there, but the page has given up its action.
void TestReportPage::failedModeChange()
{
    QFETCH(QString, button);
    QFETCH(quint8, mode);
    QFETCH(QStringList, shown);

    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, QuickRestartMs);
    // Two one-time answers are needed, one for each attempt: the register is still in the select
    // mode when the change is started over. Afterwards it reports the requested mode.
    reg().answerOnce(FrCommand::DeviceState, state(0x00));
    reg().answerOnce(FrCommand::DeviceState, state(0x00));
    reg().answer(FrCommand::DeviceState, state(mode));
    reg().refuseWithOnce(FrCommand::EnterMode, QByteArray::fromHex("55"));
    // Needed by the common clearing row, which asks before it does anything; the other rows ask no
    // question.
    prompts().answerNext(QMessageBox::Yes);
    click(button);
    // The failed change is started over after the short restart; the change that follows,
    // which the register answers, keeps the program's wait.
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, VentrixTimings().modeRestartMs);
    // Two rounds of state and EnterMode, the first one refused, then the state that confirms the
    // mode.
    QTRY_COMPARE(reg().codes(),
                 (Codes {FrCommand::DeviceState, FrCommand::EnterMode, FrCommand::DeviceState,
                         FrCommand::EnterMode, FrCommand::DeviceState}));
    settle();

    QCOMPARE(titles(prompts().prompts()), shown);
    if (shown.contains(QStringLiteral("Внмиание"))) {
        QCOMPARE(prompts().last().icon, QMessageBox::Warning);
        QCOMPARE(prompts().last().text,
                 QStringLiteral("Ошибка перевода ККТ в режимя снятия Z отчета"));
    }
    QVERIFY(waitBoxText().isEmpty());
    // The sixth code is the request made by settle(). No report command follows the confirmed
    // mode, which shows that the action was dropped at the first failure and not revived by the
    // second attempt.
    QCOMPARE(reg().codes(),
             (Codes {FrCommand::DeviceState, FrCommand::EnterMode, FrCommand::DeviceState,
                     FrCommand::EnterMode, FrCommand::DeviceState, FrCommand::DeviceState}));
}

// The test class is declared in a source file, so the moc output for its Q_OBJECT has to be
// included here, after the class definition.
VENTRIX_TEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
