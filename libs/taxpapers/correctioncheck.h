#pragma once

#include "taxpapers/basecheck.h"

namespace fiscal {

// A correction check: one position carries the corrected sum and its tax; discounts do not
// apply. It takes the correction tags 1173 and 1174 besides the common check tags.
class CorrectionCheck : public BaseCheck
{
public:
    CorrectionCheck();
    CorrectionCheck(const CorrectionCheck &other);
    CorrectionCheck &operator=(const CorrectionCheck &other);

    PBaseCheck copy() const override;
    bool isCorrection() const override { return true; }
    bool discountsBlocked() const override { return true; }

    bool operator==(const CorrectionCheck &other) const { return sameAs(other); }
    bool operator!=(const CorrectionCheck &other) const { return !(*this == other); }

protected:
    bool acceptsProperty(PropertyTag tag) const override;
};

} // namespace fiscal
