#pragma once

#include "taxpapers/taxrate.h"

#include <QVariantMap>

#include <array>

namespace core {

// The VAT rate of each of the register's six tax numbers. A new map gives tax number n
// the rate n, the layout of this protocol family's registers for fiscal document
// format 1.05.
class VornTaxMap
{
public:
    // Bus object (stored, permanent) that holds the fiscal core's map.
    static constexpr char OBJECT_NAME[] = "zunder.vornTaxMap";
    static constexpr quint8 TAX_COUNT = 6;

    VornTaxMap();

    // The rate of tax number 1 to 6; no rate for any other number.
    fiscal::TaxRate operator[](quint8 taxNumber) const;
    // False, changing nothing, for a tax number outside 1 to 6.
    bool setRate(quint8 taxNumber, fiscal::TaxRate rate);

    // Keys "1" to "6", each the rate's number.
    QVariantMap toMap() const;
    // False, with a log line, when a key is missing or holds a bad value; those tax
    // numbers then keep their default rates.
    bool setMap(const QVariantMap &map);

    bool operator==(const VornTaxMap &other) const { return m_rates == other.m_rates; }
    bool operator!=(const VornTaxMap &other) const { return !(*this == other); }

private:
    std::array<fiscal::TaxRate, TAX_COUNT> m_rates;
};

} // namespace core
