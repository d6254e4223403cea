#pragma once

#include "taxpapers/basecheck.h"
#include "taxpapers/checkdiscount.h"

namespace fiscal {

// A sale or return check, with an optional discount or surcharge on the whole check. The
// check discount is worked out on the sum of the position totals and spread over the
// positions in proportion to them (operationTotals).
class Check : public BaseCheck
{
public:
    Check();
    Check(const Check &other);
    Check &operator=(const Check &other);

    CheckDiscount checkDiscount() const { return m_checkDiscount; }
    // An empty discount cancels it.
    void setCheckDiscount(const CheckDiscount &discount) { m_checkDiscount = discount; }
    bool hasCheckDiscount() const { return !m_checkDiscount.isEmpty(); }
    // Gives the last position that discount; false when there is no position.
    bool setLastOperationDiscount(const CheckDiscount &discount);

    PBaseCheck copy() const override;
    bool isCorrection() const override { return false; }
    qtkit::FixNumber operationsTotal() const override;
    QList<qtkit::FixNumber> operationTotals() const override;
    // Adds "discount" (a CheckDiscount map) when the check has one.
    QVariantMap toMap(bool bso, bool full) const override;

    bool operator==(const Check &other) const;
    bool operator!=(const Check &other) const { return !(*this == other); }

protected:
    bool acceptsProperty(PropertyTag tag) const override;
    void setDocumentMap(const QVariantMap &document) override;

private:
    qtkit::FixNumber positionsSum() const;

    CheckDiscount m_checkDiscount;
};

} // namespace fiscal
