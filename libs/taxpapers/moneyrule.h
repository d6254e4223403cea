#pragma once

#include "qtkit/fixnumber.h"

#include <QList>

namespace fiscal {

// The money rule of the check model: money is a qtkit::FixNumber at scale 100 (kopecks),
// quantities at scale 1000 (thousandths), percentages at scale 100. Every value that
// enters the model is brought to its scale here, and every rounding happens here, half away
// from zero. No value goes beyond Limit, the largest sum a fiscal document carries (six
// bytes), so sums of them never overflow whatever a client sends.
class MoneyRule
{
public:
    static constexpr unsigned MoneyScale = 100;
    static constexpr unsigned QuantityScale = 1000;
    static constexpr unsigned PercentScale = 100;
    static constexpr qint64 Limit = (qint64(1) << 48) - 1;

    static qtkit::FixNumber zero() { return qtkit::FixNumber(MoneyScale, qint64(0)); }
    // The value at the given scale, kept within Limit.
    static qtkit::FixNumber toScale(const qtkit::FixNumber &value, unsigned scale);
    // A sum in kopecks, whatever scale it came with.
    static qtkit::FixNumber money(const qtkit::FixNumber &value);
    static qtkit::FixNumber quantity(const qtkit::FixNumber &value);
    // A percentage with two decimals (10.5 % is 1050 at scale 100).
    static qtkit::FixNumber percent(const qtkit::FixNumber &value);

    static qtkit::FixNumber add(const qtkit::FixNumber &a, const qtkit::FixNumber &b);
    static qtkit::FixNumber subtract(const qtkit::FixNumber &a, const qtkit::FixNumber &b);
    static qtkit::FixNumber max(const qtkit::FixNumber &a, const qtkit::FixNumber &b)
    {
        return a < b ? b : a;
    }

    // price * quantity.
    static qtkit::FixNumber cost(const qtkit::FixNumber &price, const qtkit::FixNumber &quantity);
    // amount * percent / 100.
    static qtkit::FixNumber percentOf(const qtkit::FixNumber &amount,
                                      const qtkit::FixNumber &percent);
    // amount * numerator / denominator; zero when the denominator is not positive.
    static qtkit::FixNumber share(const qtkit::FixNumber &amount, qint64 numerator,
                                  qint64 denominator);

    // The VAT held in an amount at the rate with that number (TaxRate); zero for 0 % and
    // for no VAT.
    static qtkit::FixNumber vatOf(const qtkit::FixNumber &amount, quint8 taxRate);
    // Cuts amount into shares in proportion to the weights, which sum up to amount exactly;
    // while amount is not above the sum of the weights no share is above its weight.
    static QList<qtkit::FixNumber> spread(const qtkit::FixNumber &amount,
                                          const QList<qtkit::FixNumber> &weights);
};

} // namespace fiscal
