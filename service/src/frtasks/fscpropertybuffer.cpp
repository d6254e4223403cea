/*
 * Puts a byte limit in front of the transport buffer, which does the joining of fragments. Two
 * counters follow what it has taken, one for finished tags and one for the tag in progress, and
 * they must change together with it.
 */
#include "frtasks/fscpropertybuffer.h"

#include "taxpapers/fiscaldocpropertyfragment.h"

#include <QDebug>

FscPropertyBuffer::AddResult FscPropertyBuffer::addInputFragment(
        const fiscal::FiscalDocPropertyFragment &fragment)
{
    // A first fragment starts its tag afresh and drops an unfinished one.
    const int unfinished = fragment.isValid() && fragment.number() == 0 ? 0 : m_unfinishedBytes;
    const int size = fragment.data().size();
    // With 262000 complete and 100 unfinished bytes, a further 100 make 262200 and exceed 262144.
    // A valid first fragment of 100 fits, since the unfinished bytes no longer count: 262100.
    if (m_completeBytes + unfinished + size > MAX_BYTES) {
        qWarning() << "Fiscal tag fragment of" << size << "bytes refused: the buffer holds"
                   << m_completeBytes + m_unfinishedBytes << "bytes already";
        return AddResult::Overflow;
    }
    if (!m_buffer.addInputFragment(fragment)) {
        // The transport buffer drops the unfinished tag whenever it refuses a fragment.
        m_unfinishedBytes = 0;
        return AddResult::Refused;
    }
    // Fragment numbers start at 0, so number 2 of 3 is the last, and a tag of one fragment is
    // complete at once.
    if (fragment.number() + 1 == fragment.count()) {
        m_completeBytes += unfinished + size;
        m_unfinishedBytes = 0;
    } else {
        m_unfinishedBytes = unfinished + size;
    }
    return AddResult::Added;
}

QMap<quint16, fiscal::PFiscalDocProperty> FscPropertyBuffer::inputProperties() const
{
    return m_buffer.inputProperties();
}

void FscPropertyBuffer::cleanProperties()
{
    m_buffer.cleanProperties();
    // The unfinished count stays, unlike in clean, because a tag may still be in the middle of
    // being joined.
    m_completeBytes = 0;
}

void FscPropertyBuffer::clean()
{
    m_buffer.clean();
    m_completeBytes = 0;
    m_unfinishedBytes = 0;
}

bool FscPropertyBuffer::getOutputFragment(quint16 tag, quint8 number, int maxSize,
                                          fiscal::FiscalDocPropertyFragment &fragment) const
{
    return m_buffer.getOutputFragment(tag, number, maxSize, fragment);
}
