/*
 * Lets a correction check be duplicated through a base pointer without losing its derived type,
 * and accepts every property tag offered to it.
 */
#include "taxpapers/correctioncheck.h"

namespace fiscal {

CorrectionCheck::CorrectionCheck() = default;

CorrectionCheck::CorrectionCheck(const CorrectionCheck &other) = default;

CorrectionCheck &CorrectionCheck::operator=(const CorrectionCheck &other) = default;

PBaseCheck CorrectionCheck::copy() const
{
    return PBaseCheck(new CorrectionCheck(*this));
}

bool CorrectionCheck::acceptsProperty(PropertyTag) const
{
    return true;
}

} // namespace fiscal
