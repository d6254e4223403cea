/*
 * Lays a print document out as plain text in two passes: the first finds the width common to all
 * blocks, the second pads each line to its block's alignment within it. The check for a copy
 * compares the documents' blocks themselves and does not go through this text.
 */
#include "support/receipttext.h"

#include "slipprint/textprinterdocument.h"

#include <algorithm>

namespace {

constexpr int MinWidth = 32;

// Pads on the left only. With width 32, a centred line of 11 characters has room 21 and gets 10
// spaces; a right-aligned one gets 21. A line longer than the width gets none.
QString aligned(const QString &line, frprint::ETextAlignment alignment, int width)
{
    const int room = qMax(0, width - line.size());
    switch (alignment) {
    case frprint::TextAlignCenter:
        return QString(room / 2, QLatin1Char(' ')) + line;
    case frprint::TextAlignRight:
        return QString(room, QLatin1Char(' ')) + line;
    case frprint::TextAlignLeft:
        break;
    }
    return line;
}

} // namespace

QString receiptText(const frprint::TextPrinterDocument &document)
{
    int width = MinWidth;
    // The longest line with its indent sets the width, but never below MinWidth. QR texts are not
    // counted, so a long one can stick out past it.
    for (const frprint::DocumentBlock &block : document.blocks()) {
        for (const QString &line : block.text())
            width = std::max(width, block.spacesBefore() + int(line.size()));
    }
    QString text;
    for (const frprint::DocumentBlock &block : document.blocks()) {
        const QString indent(block.spacesBefore(), QLatin1Char(' '));
        // The indent becomes part of the line before aligning, so it also shifts centred text.
        for (const QString &line : block.text())
            text += aligned(indent + line, block.alignment(), width) + QLatin1Char('\n');
        if (!block.qrCode().isEmpty())
            text += aligned(QStringLiteral("[QR %1]").arg(block.qrCode()), block.alignment(), width)
                    + QLatin1Char('\n');
    }
    if (document.currentTicketAction() == frprint::TextPrinterDocument::CutTicket)
        text += QString(width, QLatin1Char('-')) + QStringLiteral(" cut\n");
    return text;
}

bool isCopyOf(const frprint::TextPrinterDocument &copy,
              const frprint::TextPrinterDocument &original)
{
    const QList<frprint::DocumentBlock> blocks = copy.blocks();
    // The empty check must stay first, as first() needs a block. mid(1) then leaves what has to
    // equal the original's blocks, in the same order.
    return !blocks.isEmpty() && blocks.first().text() == QStringList {QStringLiteral("КОПИЯ")}
           && blocks.first().alignment() == frprint::TextAlignCenter
           && blocks.mid(1) == original.blocks()
           && copy.currentTicketAction() == original.currentTicketAction();
}
