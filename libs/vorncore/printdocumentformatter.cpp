/*
 * Lays a registered document out as a list of printer blocks. The entry points for checks choose a
 * title and body lines and hand them to the shared prepare(), which looks properties up by tag,
 * passes over missing ones and joins header, titles, body, totals, footer and QR code in that
 * order. On the way wrapped() breaks long text and spread() sets a label and its value apart, both
 * counting characters against m_width, which the constructor sets together with the margin.
 */
#include "vorncore/printdocumentformatter.h"

#include "vorncore/frtypeandmodes.h"

#include "taxpapers/fiscaldocpropertycomposite.h"
#include "taxpapers/fiscaldocpropertymoney.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/fscheck.h"
#include "taxpapers/fscorrectioncheck.h"
#include "taxpapers/moneyrule.h"

#include "qtkit/fixnumber.h"

#include <algorithm>

namespace core {

namespace {

using fiscal::PropertyTag;

// Stands in when the settings give a line width of 0.
constexpr int DefaultLineWidth = 48;
// The format byte of plain text.
constexpr uchar PlainFormat = 1;
// What a duplicate of a receipt printed before says of itself.
const QString CopyMark = QStringLiteral("КОПИЯ");

// The order in these lists is the order on paper. Header values are printed bare, without their
// labels.
const QList<PropertyTag> HeaderTags
        = {PropertyTag::UserName, PropertyTag::PaymentAddress, PropertyTag::PaymentPlace};
const QList<PropertyTag> DetailTags
        = {PropertyTag::CheckNumber, PropertyTag::ShiftNumber, PropertyTag::DateTime,
           PropertyTag::Cashier, PropertyTag::CashierInn};
const QList<PropertyTag> PaymentTags
        = {PropertyTag::Cash, PropertyTag::Electronic, PropertyTag::Prepaid, PropertyTag::Credit,
           PropertyTag::OtherPayment};
// Unlike payments, these sums are printed even when they are zero.
const QList<PropertyTag> VatTags
        = {PropertyTag::Vat18, PropertyTag::Vat10,    PropertyTag::Vat0,
           PropertyTag::NoVat, PropertyTag::Vat18118, PropertyTag::Vat10110};
const QList<PropertyTag> RegistrationTags
        = {PropertyTag::TaxSystem, PropertyTag::UserInn, PropertyTag::RegNumber,
           PropertyTag::KktSerial, PropertyTag::FsNumber};
const QList<PropertyTag> ContactTags
        = {PropertyTag::FnsSite, PropertyTag::CustomerContact, PropertyTag::SenderEmail};
// What the short line of a position already shows.
const QList<PropertyTag> PositionLineTags = {PropertyTag::ItemName, PropertyTag::ItemPrice,
                                             PropertyTag::Quantity, PropertyTag::ItemTotal};

QString separator(int width)
{
    return QString(width, QLatin1Char('-'));
}

// Long texts continue on the next lines, broken between words where they can be.
QStringList wrapped(const QString &text, int width)
{
    // Example at width 10: "HELLO WORLD AGAIN" has its last space at or before index 10 at index
    // 5, so "HELLO" is cut off; "WORLD AGAIN" is still 11 long and splits the same way. An empty
    // text gives one empty line, not none.
    QStringList lines;
    for (QString rest : text.split(QLatin1Char('\n'))) {
        while (rest.size() > width) {
            // The search starts at index width, not width - 1: a space right there means the words
            // before it fill the line exactly.
            const int space = rest.lastIndexOf(QLatin1Char(' '), width);
            // A space at index 0 does not count, since cutting there would yield an empty line;
            // such text, like a word longer than the line, is cut hard at the width.
            const int cut = space > 0 ? space : width;
            lines << rest.left(cut);
            // The space at the break is dropped, while a hard cut must keep every character.
            rest = rest.mid(space > 0 ? cut + 1 : cut);
        }
        lines << rest;
    }
    return lines;
}

QString valueOf(const fiscal::PFiscalDocProperty &property)
{
    // A missing property reads as empty text, so callers can pass on a lookup without checking it
    // for null.
    return property ? property->valueText() : QString();
}

bool isZeroSum(const fiscal::PFiscalDocProperty &property)
{
    // The cast also gives null for a missing property or one that is not money; both count as not
    // zero here, and sum() then leaves the missing one out.
    const auto *money = dynamic_cast<const fiscal::FiscalDocPropertyMoney *>(property.data());
    return money && money->money().value() == 0;
}

// The properties of a tag in the order they were added.
QList<fiscal::PFiscalDocProperty> inOrder(const fiscal::FiscalDocPropertiesMap &properties,
                                          PropertyTag tag)
{
    // Qt's maps return the values of one key with the latest inserted first, hence the reversal;
    // without it the positions would print from last to first.
    QList<fiscal::PFiscalDocProperty> list = properties.values(tag);
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

PrintDocumentFormatter::PrintDocumentFormatter()
{
    const FrTypeAndModes settings;
    const int symbols = settings.symbolsPerLine() ? settings.symbolsPerLine() : DefaultLineWidth;
    // A margin that leaves no room is not applied.
    m_margin = settings.spacesOnLeft() < symbols ? settings.spacesOnLeft() : 0;
    // Margin and width share the line: 48 symbols with a margin of 4 leave 44 for text. Every
    // fitted line relies on this, because textBlock() adds the margin in front afterwards.
    m_width = symbols - m_margin;
    m_font = settings.fontSize();
    m_lineSpacing = settings.lineSpacing();
}

frprint::TextPrinterDocument PrintDocumentFormatter::prepareFsCheck(const fiscal::FsCheck &document,
                                                                    bool copy) const
{
    const QString title = document.isBso() ? QStringLiteral("БЛАНК СТРОГОЙ ОТЧЕТНОСТИ")
                                           : QStringLiteral("КАССОВЫЙ ЧЕК");
    return prepare(document, title, positionLines(document), document.check().paid(),
                   document.check().change(), document.site(), copy);
}

frprint::TextPrinterDocument PrintDocumentFormatter::prepareFsCorrectionCheck(
        const fiscal::FsCorrectionCheck &document) const
{
    // The type and basis of the correction come before the positions. Zero change also keeps the
    // line of the sum received off the receipt, and the empty site leaves out the site line.
    const QString title = document.isBso() ? QStringLiteral("БСО КОРРЕКЦИИ")
                                           : QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ");
    // A correction records sums taken before: there is no change to give back.
    return prepare(document, title, correctionLines(document) + positionLines(document),
                   document.check().paid(), fiscal::MoneyRule::zero(), QString(), false);
}

frprint::TextPrinterDocument PrintDocumentFormatter::markedAsCopy(
        const frprint::TextPrinterDocument &receipt) const
{
    // Only the blocks are replaced, so the other settings of the receipt, such as its ticket
    // action, carry over, and the caller's document stays as it was.
    frprint::TextPrinterDocument copy = receipt;
    copy.setBlocks(QList<frprint::DocumentBlock> {textBlock({CopyMark}, frprint::TextAlignCenter)}
                   + receipt.blocks());
    return copy;
}

frprint::DocumentBlock PrintDocumentFormatter::prpareSimpleBlock(const QStringList &lines,
                                                                 frprint::ETextAlignment alignment,
                                                                 uchar font, uchar format,
                                                                 int lineSpacing) const
{
    frprint::DocumentBlock block;
    block.setAlignment(alignment);
    block.setText(lines);
    // Fonts, formats and spacing run parallel to the lines: a line of 5 characters gets 5 font
    // bytes, 5 format bytes and one spacing value. Whoever changes the lines of a block must
    // rebuild all three.
    QList<QByteArray> fonts;
    QList<QByteArray> formats;
    QList<int> spacing;
    for (const QString &line : lines) {
        fonts << QByteArray(line.size(), char(font));
        formats << QByteArray(line.size(), char(format));
        spacing << lineSpacing;
    }
    block.setFont(fonts);
    block.setFormat(formats);
    block.setLineSpacing(spacing);
    return block;
}

QList<frprint::DocumentBlock> PrintDocumentFormatter::addBarcode(PropertyTag tag,
                                                                 const QString &value) const
{
    if (value.isEmpty())
        return {};
    QList<frprint::DocumentBlock> blocks;
    // The caption comes from the tag's template; a tag without one still gets its code, only
    // without a caption.
    const fiscal::PFiscalDocProperty property = fiscal::FiscalDocPropertyTemplateLoader()[tag];
    if (property)
        blocks << textBlock({property->label()}, frprint::TextAlignCenter);
    // The block has no text lines: it carries just the alignment, the margin and the code.
    frprint::DocumentBlock code = textBlock({}, frprint::TextAlignCenter);
    code.setQrCode(value);
    blocks << code;
    return blocks;
}

frprint::TextPrinterDocument PrintDocumentFormatter::prepare(
        const fiscal::BaseFiscalDocument &document, const QString &title,
        const QStringList &bodyLines, const qtkit::FixNumber &paid, const qtkit::FixNumber &change,
        const QString &site, bool copy) const
{
    const fiscal::FiscalDocPropertiesMap properties = document.properties();
    // Both helpers return no lines for a tag the document lacks, so the tag lists may name more
    // than a given document holds. printed() wraps the text again after printText(), so no line
    // exceeds the width.
    const auto printed = [&](PropertyTag tag) {
        const fiscal::PFiscalDocProperty property = properties.value(tag);
        return property ? wrapped(property->printText(m_width), m_width) : QStringList();
    };
    const auto sum = [&](PropertyTag tag) {
        const fiscal::PFiscalDocProperty property = properties.value(tag);
        return property ? spread(property->label(), QLatin1Char('=') + property->valueText())
                        : QStringList();
    };

    QStringList header;
    for (PropertyTag tag : HeaderTags) {
        if (!valueOf(properties.value(tag)).isEmpty())
            header += wrapped(valueOf(properties.value(tag)), m_width);
    }
    // Titles go into their block unwrapped, each on a line of its own.
    QStringList titles = {title};
    if (properties.contains(PropertyTag::CalcSign))
        titles << valueOf(properties.value(PropertyTag::CalcSign));
    if (copy)
        titles << CopyMark;

    QStringList details;
    for (PropertyTag tag : DetailTags)
        details += printed(tag);

    QStringList totals = sum(PropertyTag::Total);
    for (PropertyTag tag : PaymentTags) {
        // Payment kinds that were not used are left out; the total above is printed even at zero.
        if (!isZeroSum(properties.value(tag)))
            totals += sum(tag);
    }
    // What the buyer handed over and got back, beside the sums the fiscal document keeps.
    if (change.value() > 0) {
        totals += spread(QStringLiteral("ПОЛУЧЕНО"), QLatin1Char('=') + paid.toFixedString());
        totals += spread(QStringLiteral("СДАЧА"), QLatin1Char('=') + change.toFixedString());
    }
    for (PropertyTag tag : VatTags)
        totals += sum(tag);

    QStringList footer;
    for (PropertyTag tag : RegistrationTags)
        footer += printed(tag);
    // The document's number and fiscal sign are its own, not properties.
    const QList<QPair<PropertyTag, quint32>> signature
            = {{PropertyTag::DocNumber, document.docNumber()},
               {PropertyTag::FiscalSign, document.fiscalCode()}};
    // Properties are built from templates for these two just to get their label and layout; one
    // without a template is skipped.
    for (const auto &item : signature) {
        const fiscal::PFiscalDocProperty property
                = fiscal::FiscalDocPropertyTemplateLoader::create(item.first, item.second);
        if (property)
            footer += wrapped(property->printText(m_width), m_width);
    }
    for (PropertyTag tag : ContactTags)
        footer += printed(tag);
    if (!site.isEmpty())
        footer += spread(QStringLiteral("САЙТ ОФД"), site);

    QList<frprint::DocumentBlock> blocks;
    if (!header.isEmpty())
        blocks << textBlock(header, frprint::TextAlignCenter);
    blocks << textBlock(titles, frprint::TextAlignCenter);
    const QStringList rule = {separator(m_width)};
    // The rules enclose the body lines and the next one closes the totals, so each part ends with
    // its own separator.
    blocks << textBlock(details + rule + bodyLines + rule, frprint::TextAlignLeft);
    blocks << textBlock(totals + rule, frprint::TextAlignLeft);
    blocks << textBlock(footer, frprint::TextAlignLeft);
    const QString qrCode = valueOf(properties.value(PropertyTag::QrCode));
    if (!qrCode.isEmpty()) {
        frprint::DocumentBlock code = textBlock({}, frprint::TextAlignCenter);
        code.setQrCode(qrCode);
        blocks << code;
    }
    frprint::TextPrinterDocument receipt;
    receipt.setBlocks(blocks);
    receipt.setCurrentTicketAction(frprint::TextPrinterDocument::CutTicket);
    return receipt;
}

frprint::DocumentBlock PrintDocumentFormatter::textBlock(const QStringList &lines,
                                                         frprint::ETextAlignment alignment) const
{
    frprint::DocumentBlock block
            = prpareSimpleBlock(lines, alignment, m_font, PlainFormat, m_lineSpacing);
    block.setSpacesBefore(m_margin);
    return block;
}

QStringList PrintDocumentFormatter::positionLines(const fiscal::BaseFiscalDocument &document) const
{
    QStringList lines;
    for (const fiscal::PFiscalDocProperty &item :
         inOrder(document.properties(), PropertyTag::Item)) {
        // An item that is null or not a composite cannot be laid out as a position and is passed
        // over.
        const auto *position
                = dynamic_cast<const fiscal::FiscalDocPropertyComposite *>(item.data());
        if (!position)
            continue;
        lines += wrapped(valueOf(position->child(PropertyTag::ItemName)), m_width);
        // Gives a line such as "2 x 50.00" on the left and "=100.00" on the right.
        lines += spread(valueOf(position->child(PropertyTag::Quantity)) + QStringLiteral(" x ")
                                + valueOf(position->child(PropertyTag::ItemPrice)),
                        QLatin1Char('=') + valueOf(position->child(PropertyTag::ItemTotal)));
        for (const fiscal::PFiscalDocProperty &child : position->children()) {
            // What the short line shows must be listed in PositionLineTags, or it would be printed
            // a second time here.
            if (!PositionLineTags.contains(child->tag()))
                lines += laidOut(child->printText(m_width));
        }
    }
    return lines;
}

QStringList PrintDocumentFormatter::correctionLines(
        const fiscal::BaseFiscalDocument &document) const
{
    QStringList lines;
    // The type is printed before the basis, and a missing one adds no line.
    for (PropertyTag tag : {PropertyTag::CorrectionType, PropertyTag::CorrectionBasis}) {
        if (const fiscal::PFiscalDocProperty property = document.property(tag))
            lines += wrapped(property->printText(m_width), m_width);
    }
    return lines;
}

QStringList PrintDocumentFormatter::laidOut(const QString &text) const
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Only the first tab separates caption from value; later ones become spaces, because a tab
        // counts as one character but may print wider. "A<tab>B<tab>C" becomes "A" and "B C".
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            lines += wrapped(line, m_width);
        else
            lines += spread(line.left(tab),
                            line.mid(tab + 1).replace(QLatin1Char('\t'), QLatin1Char(' ')));
    }
    return lines;
}

QStringList PrintDocumentFormatter::spread(const QString &left, const QString &right) const
{
    // At width 20, a label of 4 and a value of 7 leave a gap of 9. A label of 15 gives -2, so the
    // value moves to its own line behind 13 spaces, still flush right. A gap of 0 also takes two
    // lines, since the texts would touch.
    const int gap = m_width - left.size() - right.size();
    if (gap >= 1)
        return {left + QString(gap, QLatin1Char(' ')) + right};
    // A value longer than the line gets no padding and is wrapped itself.
    return wrapped(left, m_width)
           + wrapped(QString(qMax(0, m_width - right.size()), QLatin1Char(' ')) + right, m_width);
}

} // namespace core
