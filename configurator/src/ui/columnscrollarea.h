#pragma once

#include <QScrollArea>

// A scroll area for a part of a column that may be too high for the screen: it asks for
// its widget's whole height and scrolls up and down when the column gives it less, so that
// what lies below it in the column stays in view. Its width is the widget's with the room
// of the scroll bar kept beside it, so that the bar never covers the widget and the column
// does not change its width when the bar comes and goes.
class ColumnScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit ColumnScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the area adds to its widget's size: its frame, and the room of the scroll bar.
    QSize border() const;
};
