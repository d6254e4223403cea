#pragma once

#include "slipprint/documentblock.h"

#include <QList>
#include <QMetaType>
#include <QVariantMap>

namespace frprint {

// A document for the print service: text blocks in print order and what the printer does
// with the ticket once they are printed.
class TextPrinterDocument
{
public:
    enum TicketAction : quint8 {
        NoTicketAction = 0,
        CutTicket = 5, // feed to the cutter and cut
    };

    QList<DocumentBlock> blocks() const { return m_blocks; }
    void setBlocks(const QList<DocumentBlock> &blocks) { m_blocks = blocks; }
    void addBlock(const DocumentBlock &block) { m_blocks << block; }
    quint8 currentTicketAction() const { return m_ticketAction; }
    void setCurrentTicketAction(quint8 action) { m_ticketAction = action; }

    // Characters of text in all blocks, for an estimate of the printing time.
    int symbolsCount() const;

    // Keys "blocks" (DocumentBlock maps) and "ticketAction".
    QVariantMap toMap() const;
    void setMap(const QVariantMap &map);

    // Registers the type for queued connections, as "TextPrinterDocument" and
    // "frprint::TextPrinterDocument".
    static void registerMetaType();

    bool operator==(const TextPrinterDocument &other) const;
    bool operator!=(const TextPrinterDocument &other) const { return !(*this == other); }

private:
    QList<DocumentBlock> m_blocks;
    quint8 m_ticketAction = NoTicketAction;
};

} // namespace frprint

Q_DECLARE_METATYPE(frprint::TextPrinterDocument)
