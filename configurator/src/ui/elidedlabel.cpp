#include "ui/elidedlabel.h"

#include <QEvent>

namespace {

// The least it shrinks to, in characters: enough to see what the line is about.
constexpr int ShortestLine = 20;

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setLine(const QString &line, const QString &details)
{
    m_line = line;
    setToolTip(details);
    updateGeometry();
    showLine();
}

QSize ElidedLabel::sizeHint() const
{
    // Eliding measures the text a little wider than its advance: a character's room more,
    // so that a line that has its room is never cut.
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(m_line) + fontMetrics().averageCharWidth()
                         + margins.left() + margins.right(),
                 QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * ShortestLine,
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showLine();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        showLine();
    }
}

void ElidedLabel::showLine()
{
    setText(fontMetrics().elidedText(m_line, Qt::ElideRight, contentsRect().width()));
}
