#pragma once

#include <QString>

class QComboBox;
class QTabWidget;
class QTableView;
class QWidget;

// What a user does on the programming tables, with the mouse and the keyboard. Each
// returns false when the widget did not respond as it would for the user.
namespace tableuser {

// Clicks the tab's title.
bool showTab(QTabWidget *tabs, int index);
// Types the text key by key, any script.
void typeText(QWidget *widget, const QString &text);
// Double-clicks the cell, types text over what its editor holds and presses Return;
// false too when the editor did not take the text and stays open.
bool typeIntoCell(QTableView *view, int row, int column, const QString &text);
// Double-clicks the cell, picks the item of that text in its list editor and presses Return.
bool chooseInCell(QTableView *view, int row, int column, const QString &itemText);
// Picks the item of that text with the keyboard.
bool chooseItem(QComboBox *combo, const QString &itemText);
// The editor that a double-click on the cell opens; null when none opens.
QWidget *openEditor(QTableView *view, int row, int column);
QString cellText(const QTableView *view, int row, int column);

} // namespace tableuser
