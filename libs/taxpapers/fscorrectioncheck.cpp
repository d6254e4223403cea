/*
 * Builds the correction document without operations, whatever the caller asks for.
 */
#include "taxpapers/fscorrectioncheck.h"

namespace fiscal {

FsCorrectionCheck::FsCorrectionCheck(bool bso)
    : BaseFiscalDocument(bso)
{ }

void FsCorrectionCheck::build(bool)
{
    buildCheckDocument(m_check, false);
}

} // namespace fiscal
