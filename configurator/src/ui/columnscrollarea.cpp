#include "ui/columnscrollarea.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

ColumnScrollArea::ColumnScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

QSize ColumnScrollArea::sizeHint() const
{
    // QScrollArea caps its hint at a few dozen lines; the column decides how much it gets.
    if (!widget())
        return QScrollArea::sizeHint();
    QSize content = widget()->sizeHint();
    // A widget whose text wraps is as high as it is at the width it has here.
    const int width = this->width() - border().width();
    if (widget()->hasHeightForWidth() && width >= widget()->minimumSizeHint().width())
        content.setHeight(widget()->heightForWidth(width));
    return content + border();
}

QSize ColumnScrollArea::minimumSizeHint() const
{
    if (!widget())
        return QScrollArea::minimumSizeHint();
    return QSize(widget()->minimumSizeHint().width() + border().width(),
                 qMin(QScrollArea::minimumSizeHint().height(), sizeHint().height()));
}

QSize ColumnScrollArea::border() const
{
    const int frames = 2 * frameWidth();
    return QSize(frames + verticalScrollBar()->sizeHint().width(), frames);
}

bool ColumnScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // QScrollArea watches its widget. The widget's hint changes with what it shows (a group
    // it hides or shows again), and nothing else tells the column.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void ColumnScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (event->oldSize().width() != width())
        updateGeometry();
}
