/*
 * Keeps six rates in a zero-based array behind one-based tax numbers, so each access subtracts
 * one, and turns them into a map keyed by the number as text.
 */
#include "zunderclient/vorntaxmap.h"

#include "taxpapers/mapreader.h"

namespace core {

VornTaxMap::VornTaxMap()
{
    for (quint8 number = 1; number <= TAX_COUNT; ++number)
        m_rates[number - 1] = fiscal::TaxRate(number);
}

fiscal::TaxRate VornTaxMap::operator[](quint8 taxNumber) const
{
    // Number 0 has to be refused before the subtraction, as it would index -1.
    if (taxNumber < 1 || taxNumber > TAX_COUNT)
        return fiscal::TaxRateNone;
    return m_rates[taxNumber - 1];
}

bool VornTaxMap::setRate(quint8 taxNumber, fiscal::TaxRate rate)
{
    if (taxNumber < 1 || taxNumber > TAX_COUNT)
        return false;
    m_rates[taxNumber - 1] = rate;
    return true;
}

QVariantMap VornTaxMap::toMap() const
{
    QVariantMap map;
    for (quint8 number = 1; number <= TAX_COUNT; ++number)
        map.insert(QString::number(number), uint(m_rates[number - 1]));
    return map;
}

bool VornTaxMap::setMap(const QVariantMap &map)
{
    // Fallbacks come from a fresh map, not from the current rates: if key "3" is missing, tax
    // number 3 returns to rate 3 whatever was set before.
    const VornTaxMap defaults;
    fiscal::MapReader reader(map, "tax map");
    for (quint8 number = 1; number <= TAX_COUNT; ++number) {
        m_rates[number - 1]
                = fiscal::TaxRate(reader.numberOr(QString::number(number), 0xFF, defaults[number]));
    }
    reader.report();
    return !reader.hasProblems();
}

} // namespace core
