#pragma once

#include <QRect>
#include <QStringList>

class QWidget;

// Walks the main window as a user would, for tests that look at everything it shows: the
// mode buttons, the tabs of the pages and the scroll areas around them.
namespace ventrixtest {

// The object names of the mode buttons, in the order of their pages.
const QStringList &modeButtonNames();
// Clicks the mode button of that name in window and returns the page now shown.
QWidget *showPage(QWidget *window, const QString &modeButton);
// Makes the tab that holds widget current in every tab widget around it, outermost first,
// by clicking its title; false when a title could not be clicked.
bool openTabsAround(QWidget *widget);
// Scrolls every scroll area around widget until widget, or rect of it, is in its viewport.
void scrollIntoView(QWidget *widget);
void scrollIntoView(QWidget *widget, const QRect &rect);
// Whether rect of widget is on its window (every widget around it clips it, a scroll area's
// viewport too): whole, or, where it is larger than the scroll area around it, as much of
// it as the scroll area shows at once.
bool inView(const QWidget *widget, const QRect &rect);

} // namespace ventrixtest
