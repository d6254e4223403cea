#pragma once

#include "taxpapers/moneytype.h"

#include "qtkit/fixnumber.h"

#include <QVariantMap>

namespace fiscal {

// A payment of a sum with one money type.
class CheckPayment
{
public:
    CheckPayment();
    CheckPayment(MoneyType moneyType, const qtkit::FixNumber &sum);

    MoneyType moneyType() const { return m_moneyType; }
    void setMoneyType(MoneyType moneyType) { m_moneyType = moneyType; }
    qtkit::FixNumber sum() const { return m_sum; }
    void setSum(const qtkit::FixNumber &sum);

    // Keys "type" (the money type) and "sum" (a qtkit::FixNumber map).
    void setMap(const QVariantMap &map);
    QVariantMap toMap() const;

    bool operator==(const CheckPayment &other) const;
    bool operator!=(const CheckPayment &other) const { return !(*this == other); }

private:
    MoneyType m_moneyType = MoneyTypeNone;
    qtkit::FixNumber m_sum;
};

} // namespace fiscal
