/*
 * Draws the laid-out text in two passes with one font: the first measures the lines to size the
 * picture, the second paints them. Alignment comes as leading spaces in the text, so each line
 * starts at the same left margin.
 */
#include "support/receiptimage.h"

#include "support/receipttext.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int Margin = 16;
constexpr int PointSize = 10;

} // namespace

QImage receiptImage(const frprint::TextPrinterDocument &document)
{
    // Drops the empty part after the last line end, and any line without a single character.
    const QStringList lines = receiptText(document).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The columns of the text line up only in a font whose letters are all of one width.
    QFont font(QStringLiteral("monospace"), PointSize);
    // Both settings steer Qt to another fixed-width font where no family has the requested name.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    const QSize size(width + 2 * Margin, lines.size() * metrics.lineSpacing() + 2 * Margin);
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, not the top of the letters.
    int baseline = Margin + metrics.ascent();
    for (const QString &line : lines) {
        painter.drawText(Margin, baseline, line);
        baseline += metrics.lineSpacing();
    }
    return image;
}
