#pragma once

#include <QString>

namespace frprint {
class TextPrinterDocument;
}

// A print document as a person reads it on paper: each block's lines laid out with
// the block's alignment on a common width, a QR code as its text in brackets, and a
// mark where the printer cuts the ticket.
QString receiptText(const frprint::TextPrinterDocument &document);

// Whether the document is the original printed again: the same blocks and ticket end
// under a centred line of its own that says "КОПИЯ".
bool isCopyOf(const frprint::TextPrinterDocument &copy,
              const frprint::TextPrinterDocument &original);
