#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;

// A page driven as a user drives it: buttons pressed with the mouse, text typed, items
// chosen with the keyboard.
namespace ventrixtest {

// The page's widget of that object name; a missing one ends the test run, since every
// step after it would test nothing.
template<typename T>
T *child(const QWidget &page, const char *name)
{
    T *found = page.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("The page has no widget %s", name);
    return found;
}

// A click on the button of that object name.
void press(const QWidget &page, const char *button);
// A click on the box's indicator, where it always hits, however wide the box is laid out.
void clickBox(QCheckBox *box);
// Types at the cursor, Cyrillic too (QTest::keyClicks takes Latin letters only).
void typeText(QWidget *field, const QString &text);
// Selects the field's whole text and types over it.
void typeInto(QWidget *field, const QString &text);
// From the first item down, as the arrow keys do.
void chooseItem(QComboBox *box, int index);

} // namespace ventrixtest
