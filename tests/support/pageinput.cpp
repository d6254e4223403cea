/*
 * Sends synthetic mouse and key events to a page's widgets through QTest. typeInto() builds on
 * typeText(), and press() finds its button through child().
 */
#include "support/pageinput.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace ventrixtest {

void press(const QWidget &page, const char *button)
{
    QTest::mouseClick(child<QAbstractButton>(page, button), Qt::LeftButton);
}

void clickBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    // The style knows where it draws the indicator; the centre of a wide box may lie beyond its
    // label.
    const QRect indicator
            = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

void typeText(QWidget *field, const QString &text)
{
    // Each character travels as the event's text with an unknown key code, so it needs no key of
    // its own.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

void chooseItem(QComboBox *box, int index)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    // Home selects the first item, so index 2 takes two presses of Down.
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

} // namespace ventrixtest
