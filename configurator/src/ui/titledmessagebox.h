#pragma once

#include <QMessageBox>

// A message box wide enough for the window manager to show its whole title beside the
// title bar's icon and buttons. QMessageBox sizes itself to its text and leaves the title
// little room, so that a short text under a long title had the title bar cut the title
// ("Ошибка пол... строек к ФС").
class TitledMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    TitledMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                     QWidget *parent = nullptr);

    // The width that shows title whole: the title in the bold font that title bars use,
    // and about a line's height for each of the bar's icon and three buttons and the gaps.
    static int widthForTitle(const QFont &font, const QString &title);
};
