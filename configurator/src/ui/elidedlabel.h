#pragma once

#include <QLabel>

// A label of one line for a text that may be longer than the room it gets: what does not fit
// is cut off with an ellipsis, and the tool tip holds the whole story. It asks for the room
// of its whole line but takes less, so that it never widens its window nor grows in height.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // line: what the label shows, as much as fits; details: its tool tip.
    void setLine(const QString &line, const QString &details);
    // The line as set, whole.
    QString line() const { return m_line; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A font set later (a style sheet's) asks for other room.
    void changeEvent(QEvent *event) override;

private:
    void showLine();

    QString m_line;
};
