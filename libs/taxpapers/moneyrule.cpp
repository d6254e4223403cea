/*
 * Does the check model's arithmetic on fixed-point integers, with no floating point. Arguments are
 * first brought to their scale by toScale(), then combined as 128-bit integers, and each result
 * passes through divide(), which rounds and clamps it. share() is the common base: cost(),
 * percentOf(), vatOf() and spread() differ in the fraction they hand to it.
 */
#include "taxpapers/moneyrule.h"

#include "taxpapers/taxrate.h"

namespace fiscal {

namespace {

// Two 64-bit factors can need up to 127 bits, so products are formed in this type before any
// division.
__extension__ typedef __int128 Int128;

// numerator / denominator rounded half away from zero, kept within the limit.
qint64 divide(Int128 numerator, Int128 denominator)
{
    // The rounding test below compares with the denominator and needs it positive. It must not be
    // zero.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    Int128 quotient = numerator / denominator;
    const Int128 remainder = numerator % denominator;
    // Division truncates toward zero and the remainder has the numerator's sign. For 5 / 2 that is
    // 2 remainder 1, rounded to 3; for -5 / 2 it is -2 remainder -1, rounded to -3.
    if (2 * (remainder < 0 ? -remainder : remainder) >= denominator)
        quotient += numerator < 0 ? -1 : 1;
    // The clamp comes before the narrowing, so a huge quotient ends at the limit instead of
    // wrapping.
    return qint64(qBound(Int128(-MoneyRule::Limit), quotient, Int128(MoneyRule::Limit)));
}

} // namespace

qtkit::FixNumber MoneyRule::toScale(const qtkit::FixNumber &value, unsigned scale)
{
    // Multiplying first keeps the digits: 12345 at scale 1000 gives 1234.5 and so 1235 at scale
    // 100.
    return qtkit::FixNumber(scale, divide(Int128(value.value()) * scale, value.scale()));
}

qtkit::FixNumber MoneyRule::money(const qtkit::FixNumber &value)
{
    return toScale(value, MoneyScale);
}

qtkit::FixNumber MoneyRule::quantity(const qtkit::FixNumber &value)
{
    return toScale(value, QuantityScale);
}

qtkit::FixNumber MoneyRule::percent(const qtkit::FixNumber &value)
{
    return toScale(value, PercentScale);
}

qtkit::FixNumber MoneyRule::add(const qtkit::FixNumber &a, const qtkit::FixNumber &b)
{
    // Dividing by 1 rounds nothing; it is there for the clamp.
    return qtkit::FixNumber(MoneyScale, divide(Int128(money(a).value()) + money(b).value(), 1));
}

qtkit::FixNumber MoneyRule::subtract(const qtkit::FixNumber &a, const qtkit::FixNumber &b)
{
    return qtkit::FixNumber(MoneyScale, divide(Int128(money(a).value()) - money(b).value(), 1));
}

qtkit::FixNumber MoneyRule::cost(const qtkit::FixNumber &price, const qtkit::FixNumber &quantity)
{
    return share(price, MoneyRule::quantity(quantity).value(), QuantityScale);
}

qtkit::FixNumber MoneyRule::percentOf(const qtkit::FixNumber &amount,
                                      const qtkit::FixNumber &percent)
{
    // The percentage is in hundredths, hence 100 * 100 below the line: 10.5 % of 20000 is 20000 *
    // 1050 / 10000 = 2100.
    return share(amount, MoneyRule::percent(percent).value(), 100 * qint64(PercentScale));
}

qtkit::FixNumber MoneyRule::share(const qtkit::FixNumber &amount, qint64 numerator,
                                  qint64 denominator)
{
    if (denominator <= 0)
        return zero();
    return qtkit::FixNumber(MoneyScale,
                            divide(Int128(money(amount).value()) * numerator, denominator));
}

qtkit::FixNumber MoneyRule::vatOf(const qtkit::FixNumber &amount, quint8 taxRate)
{
    switch (taxRate) {
    case TaxRateVat18:
    case TaxRateVat18118:
        // The amount already includes the tax, so 11800 holds 1800.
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
    // Built with the same rounding as the subtraction in the loop, so both stay in step.
    qtkit::FixNumber weightLeft = zero();
    for (const qtkit::FixNumber &weight : weights)
        weightLeft = add(weightLeft, weight);
    QList<qtkit::FixNumber> shares;
    for (const qtkit::FixNumber &weight : weights) {
        const qint64 w = money(weight).value();
        // With amount 100 and weights 1, 1, 1 the shares are 33, then 67 / 2 = 34, then 33. Once
        // no weight is left, further zero weights get zero.
        const qtkit::FixNumber part
                = weightLeft.value() > 0 ? share(amountLeft, w, weightLeft.value()) : zero();
        shares << part;
        amountLeft = subtract(amountLeft, part);
        weightLeft = subtract(weightLeft, money(weight));
    }
    return shares;
}

} // namespace fiscal
