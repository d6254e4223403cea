/*
 * Does decimal arithmetic on whole counts of minor units, where the scale says how many make one:
 * 1.25 at scale 100 is held as 125. Text and doubles go through one digit parser, which also
 * decides whether the number is valid. Sums and products keep the scale of the left operand and
 * round half away from zero, while comparisons are exact across scales.
 */
#include "qtkit/fixnumber.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace qtkit {

namespace {

// Wide enough for a product of two minor-unit counts.
__extension__ typedef __int128 Int128;

// Rounds numerator / denominator half away from zero.
qint64 divideRounded(qint64 numerator, qint64 denominator)
{
    const qint64 quotient = numerator / denominator;
    // Division truncates toward zero, so the remainder decides the step: 15 / 10 is 1 remainder 5
    // and becomes 2. The sign comes from the operands, because for -5 / 10 the quotient is 0 and
    // has none.
    const qint64 remainder = numerator % denominator;
    if (2 * qAbs(remainder) >= qAbs(denominator))
        return quotient + ((numerator < 0) != (denominator < 0) ? -1 : 1);
    return quotient;
}

// Fraction digits of a power-of-ten scale: 100 gives 2, 1 gives 0.
int decimalsOf(unsigned scale)
{
    int decimals = 0;
    for (unsigned s = scale; s >= 10; s /= 10)
        ++decimals;
    return decimals;
}

// Parsed digit by digit so that "0.29" is exactly 29 minor units, which a detour through
// double does not promise for every input. False, leaving minorUnits alone, for anything
// but a decimal number whose minor units fit in 64 bits.
bool parseMinorUnits(const QString &text, unsigned scale, qint64 &minorUnits)
{
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    QString t = text.trimmed();
    // A comma counts as the decimal point. A second separator lands in the fraction and fails its
    // digit check.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // One side of the point may be empty, as in ".5" or "5.", but not both.
    if (t.isEmpty() || (whole.isEmpty() && fraction.isEmpty()))
        return false;
    qint64 value = 0;
    for (const QChar c : whole) {
        // Tested before the multiplication, because signed overflow is undefined.
        if (!c.isDigit() || value > (Max - c.digitValue()) / 10)
            return false;
        value = value * 10 + c.digitValue();
    }
    if (value > Max / scale)
        return false;
    value *= scale;
    const int decimals = decimalsOf(scale);
    qint64 minor = 0;
    int roundDigit = 0;
    for (int i = 0; i < fraction.size(); ++i) {
        const QChar c = fraction.at(i);
        if (!c.isDigit())
            return false;
        // Only the first digit past the scale affects rounding; later ones are just checked to be
        // digits. At scale 100, "1.2349" gives minor 23 and roundDigit 4, so 123.
        if (i < decimals)
            minor = minor * 10 + c.digitValue();
        else if (i == decimals)
            roundDigit = c.digitValue();
    }
    // A short fraction is filled up: "0.5" at scale 100 goes from 5 to 50.
    for (int i = fraction.size(); i < decimals; ++i)
        minor *= 10;
    // May carry into the whole part: "0.999" at scale 100 makes 99 + 1 = 100, which is 1.00. The
    // sign is applied later, so halves round away from zero.
    minor += roundDigit >= 5 ? 1 : 0;
    if (value > Max - minor)
        return false;
    value += minor;
    minorUnits = negative ? -value : value;
    return true;
}

} // namespace

// A scale of 0 becomes 1, since the scale is used as a divisor.
FixNumber::FixNumber(unsigned scale)
    : m_scale(scale ? scale : 1)
{ }

FixNumber::FixNumber(unsigned scale, qint64 minorUnits)
    : m_scale(scale ? scale : 1)
    , m_value(minorUnits)
{ }

// Without the int and uint overloads such arguments would be ambiguous between qint64 and double.
// Integers count minor units, doubles are whole values: at scale 100, 5 is 0.05 but 5.0 is 5.00.
FixNumber::FixNumber(unsigned scale, int minorUnits)
    : FixNumber(scale, qint64(minorUnits))
{ }

FixNumber::FixNumber(unsigned scale, uint minorUnits)
    : FixNumber(scale, qint64(minorUnits))
{ }

FixNumber::FixNumber(unsigned scale, double value)
    : FixNumber(scale)
{
    // The bound lies just under the largest qint64, about 9.22e18; infinities and NaN are turned
    // away here too.
    if (!std::isfinite(value) || std::fabs(value * m_scale) >= 9.2e18) {
        m_valid = false;
        return;
    }
    // Rounds the shortest decimal that reads back as this double, so that 1.005 is
    // 1.01 as the person who typed it expects, not 1.00 as its binary neighbour says.
    *this = FixNumber(m_scale, QString::number(value, 'f', QLocale::FloatingPointShortest));
}

FixNumber::FixNumber(unsigned scale, const QString &text)
    : m_scale(scale ? scale : 1)
{
    m_valid = parseMinorUnits(text, m_scale, m_value);
}

double FixNumber::toDouble() const
{
    return double(m_value) / m_scale;
}

QString FixNumber::toFixedString() const
{
    const int decimals = decimalsOf(m_scale);
    // Negated as unsigned, because the lowest qint64 has no positive counterpart.
    const quint64 magnitude = m_value < 0 ? quint64(0) - quint64(m_value) : quint64(m_value);
    QString text = QString::number(magnitude / m_scale);
    if (decimals > 0) {
        // Padded with zeros to the full width: 5 at scale 100 is "0.05", not "0.5".
        text += QLatin1Char('.')
                + QStringLiteral("%1").arg(magnitude % m_scale, decimals, 10, QLatin1Char('0'));
    }
    return m_value < 0 ? QLatin1Char('-') + text : text;
}

QString FixNumber::toString() const
{
    QString text = toFixedString();
    // Zeros are cut only behind a point, so "1.50" becomes "1.5" and "2.00" becomes "2", while
    // "100" at scale 1 stays whole.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QVariantMap FixNumber::toMap() const
{
    return {{QStringLiteral("scale"), m_scale}, {QStringLiteral("value"), m_value}};
}

void FixNumber::setMap(const QVariantMap &map)
{
    bool ok = false;
    const uint scale = map.value(QStringLiteral("scale")).toUInt(&ok);
    // A missing, unreadable or zero scale leaves the current one in force; validity depends on the
    // value alone.
    if (ok && scale > 0)
        m_scale = scale;
    m_value = map.value(QStringLiteral("value")).toLongLong(&m_valid);
}

FixNumber FixNumber::rescaled(unsigned scale) const
{
    if (scale == 0 || scale == m_scale)
        return *this;
    // The ratio is an integer, so one scale has to be a multiple of the other. From scale 100, 125
    // becomes 1250 at 1000, and 13 at 10 after rounding 12.5.
    if (scale > m_scale)
        return FixNumber(scale, m_value * qint64(scale / m_scale));
    return FixNumber(scale, divideRounded(m_value, qint64(m_scale / scale)));
}

FixNumber FixNumber::multiplied(const FixNumber &other) const
{
    // 128-bit intermediate: price * quantity overflows 64 bits long before the result does.
    const Int128 product = static_cast<Int128>(m_value) * other.m_value;
    // The product carries both scales; dividing by the other one leaves this one. 2.50 * 1.5 as
    // 250 at 100 and 15 at 10 is 3750 / 10 = 375, or 3.75.
    const Int128 divisor = other.m_scale;
    Int128 quotient = product / divisor;
    const Int128 remainder = product % divisor;
    if (2 * (remainder < 0 ? -remainder : remainder) >= divisor)
        quotient += product < 0 ? -1 : 1;
    return FixNumber(m_scale, qint64(quotient));
}

FixNumber &FixNumber::operator+=(const FixNumber &other)
{
    // The other number is rounded to this scale before it is added: 1.00 at scale 100 plus 0.005
    // at scale 1000 gives 1.01.
    m_value += other.rescaled(m_scale).m_value;
    return *this;
}

FixNumber &FixNumber::operator-=(const FixNumber &other)
{
    m_value -= other.rescaled(m_scale).m_value;
    return *this;
}

FixNumber FixNumber::operator+(const FixNumber &other) const
{
    FixNumber result(*this);
    result += other;
    return result;
}

FixNumber FixNumber::operator-(const FixNumber &other) const
{
    FixNumber result(*this);
    result -= other;
    return result;
}

FixNumber FixNumber::operator-() const
{
    return FixNumber(m_scale, -m_value);
}

int FixNumber::compare(const FixNumber &a, const FixNumber &b)
{
    // Cross-multiplied rather than rescaled, so nothing is rounded: 15 at scale 10 and 150 at
    // scale 100 both give 1500 and are equal. 128 bits hold either product.
    const Int128 left = static_cast<Int128>(a.m_value) * b.m_scale;
    const Int128 right = static_cast<Int128>(b.m_value) * a.m_scale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

bool FixNumber::operator==(const FixNumber &other) const
{
    return compare(*this, other) == 0;
}

bool FixNumber::operator<(const FixNumber &other) const
{
    return compare(*this, other) < 0;
}

} // namespace qtkit
