#include "taxpapers/moneyrule.h"

#include "taxpapers/taxrate.h"

namespace fiscal {

namespace {

__extension__ typedef __int128 Int128;

} // namespace

qtkit::FixNumber MoneyRule::money(const qtkit::FixNumber &value)
{
    return value.rescaled(MoneyScale);
}

qtkit::FixNumber MoneyRule::quantity(const qtkit::FixNumber &value)
{
    return value.rescaled(QuantityScale);
}

qtkit::FixNumber MoneyRule::percent(const qtkit::FixNumber &value)
{
    return value.rescaled(PercentScale);
}

qtkit::FixNumber MoneyRule::cost(const qtkit::FixNumber &price, const qtkit::FixNumber &quantity)
{
    return money(price).multiplied(quantity);
}

qtkit::FixNumber MoneyRule::percentOf(const qtkit::FixNumber &amount,
                                      const qtkit::FixNumber &percent)
{
    return share(money(amount), MoneyRule::percent(percent).value(), 100 * qint64(PercentScale));
}

qtkit::FixNumber MoneyRule::share(const qtkit::FixNumber &amount, qint64 numerator,
                                  qint64 denominator)
{
    if (denominator <= 0)
        return zero();
    const Int128 product = static_cast<Int128>(money(amount).value()) * numerator;
    Int128 quotient = product / denominator;
    const Int128 remainder = product % denominator;
    if (2 * (remainder < 0 ? -remainder : remainder) >= denominator)
        quotient += product < 0 ? -1 : 1;
    return qtkit::FixNumber(MoneyScale, qint64(quotient));
}

qtkit::FixNumber MoneyRule::vatOf(const qtkit::FixNumber &amount, quint8 taxRate)
{
    switch (taxRate) {
    case TaxRateVat18:
    case TaxRateVat18118:
        return share(amount, 18, 118);
    case TaxRateVat10:
    case TaxRateVat10110:
        return share(amount, 10, 110);
    default:
        return zero();
    }
}

QList<qtkit::FixNumber> MoneyRule::spread(const qtkit::FixNumber &amount,
                                          const QList<qtkit::FixNumber> &weights)
{
    // Each share is taken from what is left of both the amount and the weights, so the
    // rounding of earlier shares is made good by later ones and the last takes the rest.
    qtkit::FixNumber amountLeft = money(amount);
    qint64 weightLeft = 0;
    for (const qtkit::FixNumber &weight : weights)
        weightLeft += money(weight).value();
    QList<qtkit::FixNumber> shares;
    for (const qtkit::FixNumber &weight : weights) {
        const qint64 w = money(weight).value();
        const qtkit::FixNumber part = weightLeft > 0 ? share(amountLeft, w, weightLeft) : zero();
        shares << part;
        amountLeft -= part;
        weightLeft -= w;
    }
    return shares;
}

} // namespace fiscal
