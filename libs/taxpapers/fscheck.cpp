/*
 * Builds the document from the held check, with or without operations.
 */
#include "taxpapers/fscheck.h"

namespace fiscal {

FsCheck::FsCheck(bool bso)
    : BaseFiscalDocument(bso)
{ }

void FsCheck::build(bool withOperations)
{
    buildCheckDocument(m_check, withOperations);
}

} // namespace fiscal
