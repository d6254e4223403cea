/*
 * Drives the cash page with real mouse and keyboard events and holds the helpers that its tests
 * share. The rig builds and shows a main window, looks widgets up under the cash page, and ends
 * the run with qFatal when a step cannot be taken as asked. An application-wide event filter
 * gathers the wait boxes as they appear. The cashtest functions wrap the scripted register and the
 * prompt recorder. startTest has to run before a rig is built, since it removes the stored
 * settings and sets the timings; endTest belongs after the rig is gone.
 */
#include "cashpagerig.h"

#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "settings/agentdata.h"
#include "settings/frcfgsettings.h"
#include "ui/waitmessagewidget.h"
#include "vornframe/frprotocol.h"
#include "widgets/cash/cashmodewidget.h"
#include "widgets/cash/parameterlineedit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCodec>

CashPageRig::CashPageRig()
    : m_window(std::make_unique<MainWindow>(nullptr))
{
    // A filter on the application sees the events of every widget, so no wait box has to be known
    // beforehand. It is installed before the window is shown to miss none.
    qApp->installEventFilter(this);
    ventrixtest::root().setMainWindow(m_window.get());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qFatal("The main window is not shown");
    // As the user does: the cash mode button shows the cash page.
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("pbRegs")),
                      Qt::LeftButton);
    m_page = m_window->findChild<CashModeWidget *>(QStringLiteral("pageCashbox"));
    if (!m_page || !m_page->isVisible())
        qFatal("The cash page is not shown");
}

CashPageRig::~CashPageRig()
{
    // Both steps come before m_window is destroyed, which happens after this body: the filter must
    // not run on a dying rig, nor the root keep a dangling window.
    qApp->removeEventFilter(this);
    ventrixtest::root().setMainWindow(nullptr);
}

void CashPageRig::click(const char *button)
{
    if (!widget<QAbstractButton>(button)->isVisible())
        qFatal("%s is not visible", button);
    ventrixtest::press(*m_page, button);
}

void CashPageRig::showTab(const char *tab)
{
    QWidget *page = widget<QWidget>(tab);
    for (auto *tabs : m_page->findChildren<QTabWidget *>()) {
        // Tab widgets can be nested; indexOf gives -1 for those that do not hold the page
        // themselves, and the search goes on.
        const int index = tabs->indexOf(page);
        if (index < 0)
            continue;
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        return;
    }
    qFatal("%s is no tab", tab);
}

void CashPageRig::choose(const char *combo, int index)
{
    ventrixtest::chooseItem(widget<QComboBox>(combo), index);
}

void CashPageRig::setValue(const char *spinBox, double value)
{
    auto *box = widget<QAbstractSpinBox>(spinBox);
    // The text follows the box's own locale and decimals: with two decimals and a decimal comma,
    // 12.34 is typed as "12,34". A whole-number box gets the rounded value.
    const auto *doubleBox = qobject_cast<QDoubleSpinBox *>(box);
    ventrixtest::typeInto(box, doubleBox ? box->locale().toString(value, 'f', doubleBox->decimals())
                                         : box->locale().toString(qRound(value)));
}

void CashPageRig::type(const char *lineEdit, const QString &text)
{
    ventrixtest::typeInto(widget<QLineEdit>(lineEdit), text);
}

void CashPageRig::typeDetail(const QString &parameter, const QString &text)
{
    // The panel's lines show once the event loop has run after they were laid out.
    QCoreApplication::processEvents();
    const auto lines = widget<QWidget>("wgPosProviderParams")->findChildren<ParameterLineEdit *>();
    for (ParameterLineEdit *line : lines) {
        if (line->name() == parameter && line->isVisible()) {
            ventrixtest::typeInto(ventrixtest::child<QLineEdit>(*line, "lineEdit"), text);
            return;
        }
    }
    qFatal("No payment detail %s", qPrintable(parameter));
}

QString CashPageRig::waitText() const
{
    for (const auto *box : m_window->findChildren<WaitMessageWidget *>()) {
        if (box->isVisible())
            return box->text();
    }
    return QString();
}

bool CashPageRig::eventFilter(QObject *watched, QEvent *event)
{
    // The text is taken as the box is being shown, so a later change of it is not recorded. The
    // event itself is passed on.
    if (event->type() == QEvent::Show) {
        if (const auto *box = qobject_cast<WaitMessageWidget *>(watched))
            m_waitTexts << box->text();
    }
    return QObject::eventFilter(watched, event);
}

namespace cashtest {

namespace {

// Ten minutes, far beyond the longest wait in the tests, so the timers set to it do not fire
// within one.
constexpr int NoRestartMs = 600000;
constexpr int QuickStateRereadMs = 20;

} // namespace

bool startTest(bool linkUp)
{
    QFile::remove(FrCfgSettings().filePath());
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickStateRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, NoRestartMs);
    ventrixtest::setTiming(&VentrixTimings::rekvRepeatMs, NoRestartMs);
    reg().clearScript();
    if (linkUp && !reg().connectLink())
        return false;
    // Connecting may itself cause traffic and prompts, so the records are emptied last.
    reg().forget();
    prompts().clear();
    return true;
}

void endTest()
{
    reg().stop();
    QTRY_VERIFY(!reg().isConnected());
}

ScriptedRegisterController &reg()
{
    return ventrixtest::scriptedRegister();
}

PromptRecorder &prompts()
{
    return ventrixtest::prompts();
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray cp866(const char *utf8)
{
    return QTextCodec::codecForName("CP866")->fromUnicode(text(utf8));
}

QList<quint8> commands()
{
    // State reads and mode changes vary in number with timing; without them the list can be
    // compared exactly.
    QList<quint8> codes = reg().codes();
    codes.removeAll(FrCommand::DeviceState);
    codes.removeAll(FrCommand::EnterMode);
    return codes;
}

QList<QByteArray> paramsOf(quint8 code)
{
    QList<QByteArray> params;
    const auto received = reg().commands();
    for (const auto &command : received) {
        if (command.code == code)
            params << command.params;
    }
    return params;
}

int promptsWith(const QString &message)
{
    int found = 0;
    for (const PromptRecorder::Prompt &prompt : prompts().prompts())
        found += prompt.text == message ? 1 : 0;
    return found;
}

AgentData sampleAgent()
{
    // The three phones differ, so a mix-up between them shows in the bytes sent.
    AgentData agent;
    agent.setPayOperatorName(QStringLiteral("OP"));
    agent.setPayOperatorPhone(QStringLiteral("+71"));
    agent.setPayOperatorAddress(QStringLiteral("ADR"));
    agent.setPayOperatorInn(QStringLiteral("7700000000"));
    agent.setPayAgentOperation(QStringLiteral("OPN"));
    agent.setPayAgentPhone(QStringLiteral("+72"));
    agent.setPayReceiverPhone(QStringLiteral("+73"));
    return agent;
}

} // namespace cashtest
