#pragma once

#include <QImage>

namespace frprint {
class TextPrinterDocument;
}

// A print document drawn as the receipt-image printer kind draws it: the lines of
// receiptText in a fixed-width font, black on white paper with a margin around them.
QImage receiptImage(const frprint::TextPrinterDocument &document);
