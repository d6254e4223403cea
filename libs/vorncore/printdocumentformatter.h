#pragma once

#include "slipprint/documentblock.h"
#include "slipprint/etextalignment.h"
#include "slipprint/textprinterdocument.h"
#include "taxpapers/propertytag.h"

#include <QList>
#include <QStringList>

namespace qtkit {
class FixNumber;
}
namespace fiscal {
class BaseFiscalDocument;
class FsCheck;
class FsCorrectionCheck;
} // namespace fiscal

namespace core {

// Lays documents out for the print service: the receipt of a registered check, and
// text and barcode blocks for documents the client prints. Line width, font, line
// spacing and left margin are the register's printing settings (table 2), read when
// the formatter is made.
class PrintDocumentFormatter
{
public:
    PrintDocumentFormatter();

    // Characters a receipt line holds.
    int lineWidth() const { return m_width; }

    // The receipt of a registered sale or return check: the user, the document's details,
    // the positions, the totals and payments, the fiscal sign, the sites where the buyer
    // checks it, and its QR code. copy marks a duplicate of a receipt already printed.
    frprint::TextPrinterDocument prepareFsCheck(const fiscal::FsCheck &document, bool copy) const;
    // The same for a correction check, with its correction type and basis.
    frprint::TextPrinterDocument prepareFsCorrectionCheck(
            const fiscal::FsCorrectionCheck &document) const;
    // A receipt printed before, printed once more: the same document under a centred line
    // "КОПИЯ" at its top, so that nobody takes it for a second original of the fiscal
    // document.
    frprint::TextPrinterDocument markedAsCopy(const frprint::TextPrinterDocument &receipt) const;

    // One block of the lines, each character in that font and format.
    frprint::DocumentBlock prpareSimpleBlock(const QStringList &lines,
                                             frprint::ETextAlignment alignment, uchar font,
                                             uchar format, int lineSpacing) const;
    // The blocks that present the tag's value as a barcode: the tag's name, then the
    // value as a QR code. None for an empty value.
    QList<frprint::DocumentBlock> addBarcode(fiscal::PropertyTag tag, const QString &value) const;

private:
    frprint::TextPrinterDocument prepare(const fiscal::BaseFiscalDocument &document,
                                         const QString &title, const QStringList &bodyLines,
                                         const qtkit::FixNumber &paid,
                                         const qtkit::FixNumber &change, const QString &site,
                                         bool copy) const;
    frprint::DocumentBlock textBlock(const QStringList &lines,
                                     frprint::ETextAlignment alignment) const;
    QStringList positionLines(const fiscal::BaseFiscalDocument &document) const;
    QStringList correctionLines(const fiscal::BaseFiscalDocument &document) const;
    // The label and the value on one line, apart, or on two when they do not fit.
    QStringList spread(const QString &left, const QString &right) const;
    // Text of several lines; a line "caption<tab>value" is spread as a label and its value.
    QStringList laidOut(const QString &text) const;

    int m_width;
    uchar m_font;
    int m_lineSpacing;
    int m_margin;
};

} // namespace core
