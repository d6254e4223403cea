#pragma once

#include "taxpapers/fiscaldocpropertytransportbuffer.h"

// A transport buffer of fiscal-tag fragments that a client fills with 0xE8, with a bound on
// what it may hold: a client could otherwise send tag after tag and grow it without end.
//
// The bound counts the fragment bytes taken since the buffer was last emptied (complete
// tags since the last clean or cleanProperties, the tag being joined since its first
// fragment). A tag sent again under the same number is counted again, so a client that keeps
// resending tags without the buffer being emptied meets the bound early rather than late.
// Not thread-safe: its owner guards it.
class FscPropertyBuffer
{
public:
    // Four times the largest single tag block the library joins.
    static constexpr int MAX_BYTES = 256 * 1024;

    enum class AddResult {
        Added,
        Refused, // the transport buffer refused the fragment
        Overflow, // taking it would go beyond MAX_BYTES; nothing was taken
    };

    AddResult addInputFragment(const fiscal::FiscalDocPropertyFragment &fragment);
    QMap<quint16, fiscal::PFiscalDocProperty> inputProperties() const;
    void cleanProperties();
    void clean();
    bool getOutputFragment(quint16 tag, quint8 number, int maxSize,
                           fiscal::FiscalDocPropertyFragment &fragment) const;

private:
    fiscal::FiscalDocPropertyTransportBuffer m_buffer;
    int m_completeBytes = 0;
    int m_unfinishedBytes = 0;
};
