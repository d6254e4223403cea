#include "support/windowtour.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace ventrixtest {

namespace {

// The scroll bar's value that shows the stretch from start of length in room: unchanged
// when it is shown already, else its end or, where it does not fit, its start at the edge.
int scrollValue(int value, int start, int length, int room)
{
    if (start >= value && start + length <= value + room)
        return value;
    if (start < value || length >= room)
        return start;
    return start + length - room;
}

} // namespace

const QStringList &modeButtonNames()
{
    static const QStringList names = {QStringLiteral("pbRegs"),     QStringLiteral("pbProgMode"),
                                      QStringLiteral("pbReports"),  QStringLiteral("pbServiceMode"),
                                      QStringLiteral("pbFiscMode"), QStringLiteral("tbCheck")};
    return names;
}

QWidget *showPage(QWidget *window, const QString &modeButton)
{
    QTest::mouseClick(window->findChild<QToolButton *>(modeButton), Qt::LeftButton);
    QCoreApplication::processEvents();
    return window->findChild<QStackedWidget *>(QStringLiteral("mainTabs"))->currentWidget();
}

bool openTabsAround(QWidget *widget)
{
    // A tab page's parent is its tab widget's own stack.
    QList<QPair<QTabWidget *, QWidget *>> tabs;
    for (QWidget *inner = widget; inner->parentWidget(); inner = inner->parentWidget()) {
        auto *tabWidget = qobject_cast<QTabWidget *>(inner->parentWidget()->parentWidget());
        if (tabWidget && tabWidget->indexOf(inner) >= 0)
            tabs.prepend({tabWidget, inner});
    }
    for (const auto &tab : qAsConst(tabs)) {
        const int index = tab.first->indexOf(tab.second);
        if (tab.first->currentIndex() == index)
            continue;
        QTabBar *bar = tab.first->tabBar();
        scrollIntoView(bar, bar->tabRect(index));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QCoreApplication::processEvents();
        if (tab.first->currentIndex() != index)
            return false;
    }
    return true;
}

void scrollIntoView(QWidget *widget)
{
    scrollIntoView(widget, widget->rect());
}

void scrollIntoView(QWidget *widget, const QRect &rect)
{
    for (QWidget *outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(outer);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QRect inArea(widget->mapTo(area->widget(), rect.topLeft()), rect.size());
        const QSize room = area->viewport()->size();
        QScrollBar *across = area->horizontalScrollBar();
        across->setValue(scrollValue(across->value(), inArea.x(), inArea.width(), room.width()));
        QScrollBar *down = area->verticalScrollBar();
        down->setValue(scrollValue(down->value(), inArea.y(), inArea.height(), room.height()));
    }
    QCoreApplication::processEvents();
}

bool inView(const QWidget *widget, const QRect &rect)
{
    // What of rect the widgets around it leave on the window, and the innermost scroll
    // area's viewport, which is all that scrolling can ever show at once.
    QRect shown = rect;
    const QWidget *viewport = nullptr;
    const QWidget *window = widget->window();
    for (const QWidget *outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
        shown &= QRect(widget->mapFrom(outer, QPoint()), outer->size());
        const auto *area = qobject_cast<const QAbstractScrollArea *>(outer->parentWidget());
        if (!viewport && area && area->viewport() == outer)
            viewport = outer;
        if (outer == window)
            break;
    }
    const QSize room = viewport ? viewport->size() : window->size();
    return shown.width() >= qMin(rect.width(), room.width())
           && shown.height() >= qMin(rect.height(), room.height());
}

} // namespace ventrixtest
