/*
 * Holds a print document as a list of blocks and a ticket action, and converts it to a map and
 * back by letting each block convert itself. The order of the blocks is kept both ways.
 */
#include "slipprint/textprinterdocument.h"

#include "taxpapers/mapreader.h"

namespace frprint {

namespace {

const QString BlocksKey = QStringLiteral("blocks");
const QString TicketActionKey = QStringLiteral("ticketAction");

} // namespace

int TextPrinterDocument::symbolsCount() const
{
    int count = 0;
    for (const DocumentBlock &block : m_blocks)
        count += block.symbolsCount();
    return count;
}

QVariantMap TextPrinterDocument::toMap() const
{
    QVariantList blocks;
    for (const DocumentBlock &block : m_blocks)
        blocks << block.toMap();
    return {{BlocksKey, blocks}, {TicketActionKey, uint(m_ticketAction)}};
}

void TextPrinterDocument::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "print document");
    m_blocks.clear();
    for (const QVariant &item : reader.list(BlocksKey)) {
        DocumentBlock block;
        // An item that is not a map reads as an empty one and still adds a block, so the number of
        // blocks matches the list.
        block.setMap(item.toMap());
        m_blocks << block;
    }
    m_ticketAction = quint8(reader.number(TicketActionKey, 0xFF));
    reader.report();
}

void TextPrinterDocument::registerMetaType()
{
    // Queued connections find a type by its name as written in the signal, so both spellings are
    // registered. This has to happen before such a connection is used.
    qRegisterMetaType<TextPrinterDocument>("TextPrinterDocument");
    qRegisterMetaType<TextPrinterDocument>("frprint::TextPrinterDocument");
}

bool TextPrinterDocument::operator==(const TextPrinterDocument &other) const
{
    return m_blocks == other.m_blocks && m_ticketAction == other.m_ticketAction;
}

} // namespace frprint
