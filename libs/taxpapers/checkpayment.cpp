/*
 * Pairs a sum with its money type and converts the pair to and from a QVariantMap. The constructor
 * and the setter pass the sum through MoneyRule::money, while setMap asks its reader for the money
 * scale directly.
 */
#include "taxpapers/checkpayment.h"

#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

namespace fiscal {

namespace {

const QString TypeKey = QStringLiteral("type");
const QString SumKey = QStringLiteral("sum");

} // namespace

CheckPayment::CheckPayment()
    : m_sum(MoneyRule::zero())
{ }

CheckPayment::CheckPayment(MoneyType moneyType, const qtkit::FixNumber &sum)
    : m_moneyType(moneyType)
    , m_sum(MoneyRule::money(sum))
{ }

void CheckPayment::setSum(const qtkit::FixNumber &sum)
{
    m_sum = MoneyRule::money(sum);
}

void CheckPayment::setMap(const QVariantMap &map)
{
    MapReader reader(map, "payment");
    // The type is limited to one byte, hence the upper bound of 0xFF.
    m_moneyType = MoneyType(reader.number(TypeKey, 0xFF));
    m_sum = reader.fixNumber(SumKey, MoneyRule::MoneyScale);
    reader.report();
}

QVariantMap CheckPayment::toMap() const
{
    return {{TypeKey, uint(m_moneyType)}, {SumKey, m_sum.toMap()}};
}

bool CheckPayment::operator==(const CheckPayment &other) const
{
    return m_moneyType == other.m_moneyType && m_sum == other.m_sum;
}

} // namespace fiscal
