#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

namespace qtkit {

// A fixed-point number: a signed 64-bit count of minor units and the scale that
// makes one whole unit (100 for money, 1000 for quantities).
// Conversions from double and text round half away from zero to the nearest minor unit.
class FixNumber
{
public:
    explicit FixNumber(unsigned scale = 100);
    FixNumber(unsigned scale, qint64 minorUnits);
    FixNumber(unsigned scale, int minorUnits);
    FixNumber(unsigned scale, uint minorUnits);
    FixNumber(unsigned scale, double value);
    FixNumber(unsigned scale, const QString &text);
    FixNumber(unsigned scale, const char *text) = delete;

    qint64 value() const { return m_value; }
    void setValue(qint64 minorUnits) { m_value = minorUnits; }
    unsigned scale() const { return m_scale; }

    double toDouble() const;
    // Shortest exact decimal form with '.' as separator ("12.5", "-0.05", "3").
    QString toString() const;
    // toString with exactly as many decimals as the scale has ("12.50").
    QString toFixedString() const;
    bool isValid() const { return m_valid; }

    QVariantMap toMap() const;
    void setMap(const QVariantMap &map);

    // Converts to another scale, rounding half away from zero.
    FixNumber rescaled(unsigned scale) const;
    // this * other with the scale of this, rounded half away from zero.
    FixNumber multiplied(const FixNumber &other) const;

    FixNumber &operator+=(const FixNumber &other);
    FixNumber &operator-=(const FixNumber &other);
    FixNumber operator+(const FixNumber &other) const;
    FixNumber operator-(const FixNumber &other) const;
    FixNumber operator-() const;

    bool operator==(const FixNumber &other) const;
    bool operator!=(const FixNumber &other) const { return !(*this == other); }
    bool operator<(const FixNumber &other) const;
    bool operator<=(const FixNumber &other) const { return !(other < *this); }
    bool operator>(const FixNumber &other) const { return other < *this; }
    bool operator>=(const FixNumber &other) const { return !(*this < other); }

private:
    // Compares through a common scale so that 1.5 (scale 10) equals 1.50 (scale 100).
    static int compare(const FixNumber &a, const FixNumber &b);

    unsigned m_scale;
    qint64 m_value = 0;
    bool m_valid = true;
};

} // namespace qtkit
