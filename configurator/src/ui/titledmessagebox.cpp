#include "ui/titledmessagebox.h"

#include <QFontMetrics>
#include <QGridLayout>

TitledMessageBox::TitledMessageBox(Icon icon, const QString &title, const QString &text,
                                   StandardButtons buttons, QWidget *parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
    // QMessageBox takes its width from its layout's least width when it is shown: a row of
    // that width below the others widens it and changes nothing else.
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int room = widthForTitle(font(), title) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

int TitledMessageBox::widthForTitle(const QFont &font, const QString &title)
{
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 5 * QFontMetrics(font).height();
}
