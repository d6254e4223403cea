#pragma once

#include "taxpapers/basefiscaldocument.h"
#include "taxpapers/correctioncheck.h"

namespace fiscal {

// The fiscal document of a correction check. A correction document lists no positions:
// its position only gives the corrected sum and its tax.
class FsCorrectionCheck : public BaseFiscalDocument
{
public:
    explicit FsCorrectionCheck(bool bso);

    CorrectionCheck check() const { return m_check; }
    void setCheck(const CorrectionCheck &check) { m_check = check; }

    void build(bool withOperations) override;

private:
    CorrectionCheck m_check;
};

} // namespace fiscal
