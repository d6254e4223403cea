/*
 * Works table views, tabs and combo boxes with QTest mouse and key events, so an edit goes through
 * the view's own editor instead of straight into the model. A cell edit has three steps:
 * openEditor double-clicks the cell and returns its editor, the text or item is keyed in, and
 * pressReturn waits for the editor to go. Where a step can fail, the result comes back as false or
 * null, never as a test failure raised here.
 */
#include "tableuser.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace tableuser {

bool showTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    return tabs->currentIndex() == index;
}

QWidget *openEditor(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // visualRect gives viewport coordinates, so a cell scrolled out of sight would get its clicks
    // outside the viewport.
    view->scrollTo(index);
    const QPoint point = view->visualRect(index).center();
    // QTest's double-click is the second click alone.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    return view->indexWidget(index);
}

namespace {

// The editor commits and closes after the key's event has been handled.
bool pressReturn(QTableView *view, QWidget *editor, const QModelIndex &index)
{
    QTest::keyClick(editor, Qt::Key_Return);
    // An editor that is still there after a second has refused the input, and the edit counts as
    // failed.
    return QTest::qWaitFor([&] { return !view->indexWidget(index); }, 1000);
}

} // namespace

void typeText(QWidget *widget, const QString &text)
{
    // Key by key with its text, as a keyboard of any layout gives it (QTest::keyClicks
    // keeps Latin-1 only).
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

bool typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    auto *editor = qobject_cast<QLineEdit *>(openEditor(view, row, column));
    if (!editor)
        return false;
    // Select all and erase first: an empty text then leaves the cell empty.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, text);
    return pressReturn(view, editor, view->model()->index(row, column));
}

bool chooseItem(QComboBox *combo, const QString &itemText)
{
    const int item = combo->findText(itemText);
    if (item < 0)
        return false;
    // Home goes to item 0 and each Down moves one item on, so item 2 takes two Downs. The final
    // comparison catches a list that skips an item.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < item; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    return combo->currentIndex() == item;
}

bool chooseInCell(QTableView *view, int row, int column, const QString &itemText)
{
    auto *editor = qobject_cast<QComboBox *>(openEditor(view, row, column));
    return editor && chooseItem(editor, itemText)
           && pressReturn(view, editor, view->model()->index(row, column));
}

QString cellText(const QTableView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

} // namespace tableuser
