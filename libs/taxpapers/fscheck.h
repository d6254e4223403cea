#pragma once

#include "taxpapers/basefiscaldocument.h"
#include "taxpapers/check.h"

namespace fiscal {

// The fiscal document of a sale or return check.
class FsCheck : public BaseFiscalDocument
{
public:
    explicit FsCheck(bool bso);

    Check check() const { return m_check; }
    void setCheck(const Check &check) { m_check = check; }
    // The OFD's site where a buyer checks the receipt.
    QString site() const { return m_site; }
    void setSite(const QString &site) { m_site = site; }

    void build(bool withOperations) override;

private:
    Check m_check;
    QString m_site;
};

} // namespace fiscal
