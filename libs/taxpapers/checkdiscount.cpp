/*
 * Works out how much a discount or surcharge changes a base price, and carries its settings
 * through a QVariantMap. amountFor gives the size of the change without a direction, and appliedTo
 * then subtracts or adds it according to m_isDiscount. setMap goes through setValue like any other
 * caller, so the stored value has passed MoneyRule::money whichever way it came in.
 */
#include "taxpapers/checkdiscount.h"

#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

namespace fiscal {

namespace {

const QString TypeKey = QStringLiteral("type");
const QString PercentKey = QStringLiteral("percent");
const QString ValueKey = QStringLiteral("value");
const QString NameKey = QStringLiteral("name");
const QString IsDiscountKey = QStringLiteral("isDiscount");

} // namespace

CheckDiscount::CheckDiscount()
    : m_value(MoneyRule::zero())
{ }

void CheckDiscount::setValue(const qtkit::FixNumber &value)
{
    // Percentages and sums both keep two decimals.
    m_value = MoneyRule::money(value);
}

bool CheckDiscount::isEmpty() const
{
    return m_value.value() == 0;
}

qtkit::FixNumber CheckDiscount::amountFor(const qtkit::FixNumber &base) const
{
    // A zero or negative value or base yields zero, so a negative value cannot turn a discount
    // into a surcharge.
    if (m_value.value() <= 0 || base.value() <= 0)
        return MoneyRule::zero();
    // A value of 10.00 on a base of 200.00 gives 20.00 as a percentage and 10.00 as a sum.
    const qtkit::FixNumber amount
            = m_percent ? MoneyRule::percentOf(base, m_value) : MoneyRule::money(m_value);
    // A discount of 150.00 on a base of 100.00 is cut to 100.00, which lets appliedTo end at zero;
    // a surcharge has no such limit.
    return m_isDiscount && amount > base ? MoneyRule::money(base) : amount;
}

qtkit::FixNumber CheckDiscount::appliedTo(const qtkit::FixNumber &base) const
{
    const qtkit::FixNumber amount = amountFor(base);
    return m_isDiscount ? MoneyRule::subtract(base, amount) : MoneyRule::add(base, amount);
}

void CheckDiscount::setMap(const QVariantMap &map)
{
    MapReader reader(map, "discount");
    m_type = int(reader.number(TypeKey, 0xFFFF, MapReader::Optional));
    m_percent = reader.flag(PercentKey);
    setValue(reader.fixNumber(ValueKey, MoneyRule::MoneyScale));
    m_name = reader.text(NameKey, MapReader::Optional);
    // A map without this key describes a discount, matching the field's default.
    m_isDiscount = reader.has(IsDiscountKey) ? reader.flag(IsDiscountKey) : true;
    reader.report();
}

QVariantMap CheckDiscount::toMap() const
{
    return {{TypeKey, m_type},
            {PercentKey, m_percent},
            {ValueKey, m_value.toMap()},
            {NameKey, m_name},
            {IsDiscountKey, m_isDiscount}};
}

bool CheckDiscount::operator==(const CheckDiscount &other) const
{
    return m_percent == other.m_percent && m_value == other.m_value && m_type == other.m_type
           && m_name == other.m_name && m_isDiscount == other.m_isDiscount;
}

} // namespace fiscal
