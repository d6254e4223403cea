#include "cashpagerig.h"

#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "ui/waitmessagewidget.h"
#include "widgets/cash/cashmodewidget.h"
#include "widgets/cash/parameterlineedit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

CashPageRig::CashPageRig()
    : m_window(std::make_unique<MainWindow>(nullptr))
{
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
    if (event->type() == QEvent::Show) {
        if (const auto *box = qobject_cast<WaitMessageWidget *>(watched))
            m_waitTexts << box->text();
    }
    return QObject::eventFilter(watched, event);
}
