#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include <QByteArray>
#include <QMap>

namespace fiscal {

class FiscalDocPropertyFragment;

// Joins incoming fragments into complete tags and cuts tags into outgoing fragments.
// Fragments of one tag come in order, from number 0 to count - 1; fragment 0 starts a new
// tag and drops an unfinished one. A complete tag replaces an earlier one of the same number.
// Not thread-safe: its owner guards it.
class FiscalDocPropertyTransportBuffer
{
public:
    // The largest fragment a register command carries.
    static constexpr int MaxFragmentSize = 1024;

    // False, and the unfinished tag is dropped, when the fragment is out of order, does not
    // belong to the tag being joined, or completes a tag block whose length or value does
    // not fit its tag.
    bool addInputFragment(const FiscalDocPropertyFragment &fragment);
    // The complete tags by number, in ascending order. A tag the library has no template for
    // is kept and listed with a null property.
    QMap<quint16, PFiscalDocProperty> inputProperties() const;
    void cleanProperties();
    void clean();

    // Fragment number of the complete tag, cut into pieces of at most maxSize bytes
    // (MaxFragmentSize at most); false when there is no such tag or fragment.
    bool getOutputFragment(quint16 tag, quint8 number, int maxSize,
                           FiscalDocPropertyFragment &fragment) const;

    bool hasUnfinishedTag() const { return m_expectedCount > 0; }

private:
    void dropUnfinished();

    QByteArray m_unfinished;
    quint8 m_expectedCount = 0;
    quint8 m_nextNumber = 0;
    QMap<quint16, QByteArray> m_complete; // whole tag blocks
};

} // namespace fiscal
