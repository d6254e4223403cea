/*
 * Checks and compares barcode ranges. Their texts are ordered character by character, not as
 * numbers: "10" is below "9".
 */
#include "widgets/cash/providercoderange.h"

bool ProviderCodeRange::isValid() const
{
    return m_id > 0 && m_startPos >= 0 && m_startPos <= m_finishPos && !(m_highText < m_lowText);
}

bool ProviderCodeRange::operator==(const ProviderCodeRange &other) const
{
    return m_id == other.m_id && m_startPos == other.m_startPos && m_finishPos == other.m_finishPos
           && m_lowText == other.m_lowText && m_highText == other.m_highText;
}
