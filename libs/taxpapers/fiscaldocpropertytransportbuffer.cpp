/*
 * Joins numbered fragments into a block of tag, length and value, and cuts stored blocks into
 * fragments again. Input gathers in one unfinished block; the last fragment moves it, once
 * checked, into the map of complete blocks, which both the property listing and the output cutting
 * read. An expected count of zero means that no tag is being joined.
 */
#include "taxpapers/fiscaldocpropertytransportbuffer.h"

#include "taxpapers/fiscaldocpropertyfragment.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"

#include <QDebug>
#include <QtEndian>

namespace fiscal {

namespace {

// Tag and length, then at most a 16-bit length of value.
const int MaxBlockSize = 4 + 0xFFFF;

} // namespace

bool FiscalDocPropertyTransportBuffer::addInputFragment(const FiscalDocPropertyFragment &fragment)
{
    if (!fragment.isValid()) {
        dropUnfinished();
        return false;
    }
    // Fragment 0 is accepted at any moment, so a sender can restart a tag by sending it again.
    if (fragment.number() == 0) {
        if (hasUnfinishedTag())
            qWarning() << "fiscal tag dropped unfinished after" << m_nextNumber << "of"
                       << m_expectedCount << "fragments";
        m_unfinished.clear();
        m_expectedCount = fragment.count();
        m_nextNumber = 0;
    } else if (!hasUnfinishedTag() || fragment.count() != m_expectedCount
               || fragment.number() != m_nextNumber) {
        // A repeated fragment lands here too: after 0 and 1 of 3, a second 1 drops the tag, and
        // joining must restart from 0.
        qWarning() << "fiscal tag fragment" << fragment.number() << "of" << fragment.count()
                   << "out of order";
        dropUnfinished();
        return false;
    }
    if (m_unfinished.size() + fragment.data().size() > MaxBlockSize) {
        dropUnfinished();
        return false;
    }
    m_unfinished += fragment.data();
    if (++m_nextNumber < m_expectedCount)
        return true;

    const QByteArray block = m_unfinished;
    // Reset before the checks, so a refused block leaves nothing unfinished; an earlier complete
    // block of that tag stays.
    dropUnfinished();
    // Tag 0 for a block under 4 bytes serves only the warning below.
    const quint16 tag = block.size() >= 4 ? qFromLittleEndian<quint16>(block.constData()) : 0;
    const bool lengthFits
            = block.size() >= 4
              && qFromLittleEndian<quint16>(block.constData() + 2) == block.size() - 4;
    // A tag without a template is checked for its length alone.
    if (!lengthFits
        || (FiscalDocPropertyTemplateLoader::hasTemplate(PropertyTag(tag))
            && !FiscalDocPropertyTemplateLoader::fromTlv(block))) {
        qWarning() << "fiscal tag" << tag << "refused: its length or value does not fit";
        return false;
    }
    m_complete.insert(tag, block);
    return true;
}

QMap<quint16, PFiscalDocProperty> FiscalDocPropertyTransportBuffer::inputProperties() const
{
    QMap<quint16, PFiscalDocProperty> result;
    for (auto it = m_complete.cbegin(); it != m_complete.cend(); ++it)
        result.insert(it.key(), FiscalDocPropertyTemplateLoader::fromTlv(it.value()));
    return result;
}

void FiscalDocPropertyTransportBuffer::cleanProperties()
{
    m_complete.clear();
}

void FiscalDocPropertyTransportBuffer::clean()
{
    dropUnfinished();
    cleanProperties();
}

bool FiscalDocPropertyTransportBuffer::getOutputFragment(quint16 tag, quint8 number, int maxSize,
                                                         FiscalDocPropertyFragment &fragment) const
{
    const auto it = m_complete.constFind(tag);
    if (it == m_complete.constEnd() || maxSize <= 0 || maxSize > MaxFragmentSize)
        return false;
    const QByteArray &block = it.value();
    // Rounds up: 2500 bytes at 1024 give 3 fragments of 1024, 1024 and 452 bytes.
    const int count = (block.size() + maxSize - 1) / maxSize;
    if (count > 0xFF || number >= count)
        return false;
    fragment = FiscalDocPropertyFragment(quint8(count), number,
                                         block.mid(number * maxSize, maxSize));
    return true;
}

void FiscalDocPropertyTransportBuffer::dropUnfinished()
{
    m_unfinished.clear();
    m_expectedCount = 0;
    m_nextNumber = 0;
}

} // namespace fiscal
