#include "cashpagerig.h"

#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "ui/waitmessagewidget.h"
#include "widgets/cash/cashmodewidget.h"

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
    auto *target = widget<QAbstractButton>(button);
    if (!target->isVisible())
        qFatal("%s is not visible", button);
    QTest::mouseClick(target, Qt::LeftButton);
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
    auto *box = widget<QComboBox>(combo);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

void CashPageRig::setValue(const char *spinBox, double value)
{
    auto *box = widget<QAbstractSpinBox>(spinBox);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    const auto *doubleBox = qobject_cast<QDoubleSpinBox *>(box);
    const QString text = doubleBox ? box->locale().toString(value, 'f', doubleBox->decimals())
                                   : box->locale().toString(qRound(value));
    QTest::keyClicks(box, text);
}

void CashPageRig::type(const char *lineEdit, const QString &text)
{
    auto *edit = widget<QLineEdit>(lineEdit);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key by key, with the character as the key's text: keyClicks knows Latin keys only.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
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
