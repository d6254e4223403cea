// The report page in the configurator's main window drives the real kovar over TCP: the
// register changes its mode for each report and confirms it, and the page says so.

#include "kovarroad.h"
#include "registermode.h"

#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "protocol/frcommandscontroller.h"
#include "widgets/reports/reportmodewidget.h"

#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// The waits below return as soon as the expected prompt is there, so this limit costs time only in
// a run that fails.
constexpr int RegisterMs = 30000;

FrCommandsController &controller()
{
    return *ventrixtest::root().commandsController();
}

PromptRecorder &prompts()
{
    return ventrixtest::prompts();
}

} // namespace

class TestReportsE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void xReport();
    void documentByNumber();

private:
    // Looks the page up in the window on each call, so it may be used only between initTestCase
    // and cleanupTestCase.
    const ReportModeWidget &page() const
    {
        return *ventrixtest::child<ReportModeWidget>(*m_window, "pageReports");
    }
    void showTab(int index);

    KovarRoad m_road;
    std::unique_ptr<MainWindow> m_window;
};

void TestReportsE2e::initTestCase()
{
    QVERIFY2(m_road.startForVentrix(), qPrintable(m_road.errorString()));

    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ventrixtest::press(*m_window, "pbReports");
    QVERIFY(page().isVisible());
}

void TestReportsE2e::cleanupTestCase()
{
    // The root was handed a bare pointer, so it has to let go of the window before the window is
    // destroyed. The controller stops before the kovar at the other end of its link.
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
    ventrixtest::root().stopCommandsController();
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

void TestReportsE2e::init()
{
    // The prompt counts in the tests start from here and cover one test only.
    prompts().clear();
}

void TestReportsE2e::showTab(int index)
{
    QTabBar *tabBar = ventrixtest::child<QTabWidget>(page(), "tabWidget")->tabBar();
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(index).center());
}

// The first report opens the link on the user's word.
void TestReportsE2e::xReport()
{
    // This has to run first, while the link is still down. It leaves the link up, which is why
    // documentByNumber sees one prompt where this test sees two: the question about the connection
    // and the result.
    QVERIFY(!controller().isConnected());
    // The answer is queued ahead of the press that brings the question up.
    prompts().answerNext(QMessageBox::Yes);
    showTab(1);
    ventrixtest::press(page(), "pbXReportFull");
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, RegisterMs);
    QCOMPARE(prompts().prompts().first().text,
             QStringLiteral("В настоящее время соединение с ККТ не установлено. "
                            "Установить связь с localhost:%1?")
                     .arg(m_road.kovarPort()));
    QCOMPARE(prompts().last().title, QStringLiteral("Инфо"));
    QCOMPARE(prompts().last().text, QStringLiteral("Формирование статистики выполнено"));
    QCOMPARE(registerMode(controller()), 2);
}

void TestReportsE2e::documentByNumber()
{
    showTab(0);
    ventrixtest::typeInto(ventrixtest::child<QSpinBox>(page(), "sbFdByNumber"),
                          QStringLiteral("123456"));
    ventrixtest::press(page(), "pbFdByNumberReport");
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, RegisterMs);
    QCOMPARE(prompts().last().title, QStringLiteral("Инфо"));
    QCOMPARE(prompts().last().text, QStringLiteral("Отчет построен"));
    // xReport left the register in mode 2, so reaching 6 shows that this report made its own mode
    // change.
    QCOMPARE(registerMode(controller()), 6);
}

VENTRIX_TEST_MAIN_WITH(TestReportsE2e, ventrixtest::Register::Real)
#include "tst_reportse2e.moc"
