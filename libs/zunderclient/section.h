#pragma once

#include "taxpapers/taxrate.h"

#include <QString>
#include <QVariantMap>

namespace core {

// One section (department) of the register. Lists of sections are numbered by their
// position: the first entry is section 1.
class Section
{
public:
    Section() = default;
    Section(fiscal::TaxRate tax, const QString &name);

    fiscal::TaxRate tax() const { return m_tax; }
    void setTax(fiscal::TaxRate tax) { m_tax = tax; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // Keys "tax" (the rate's number) and "name".
    QVariantMap toMap() const;
    // False, with a log line, when a key is missing or holds a bad value; those fields
    // are then empty or at their defaults.
    bool setMap(const QVariantMap &map);

    bool operator==(const Section &other) const;
    bool operator!=(const Section &other) const { return !(*this == other); }

private:
    fiscal::TaxRate m_tax = fiscal::TaxRateNone;
    QString m_name;
};

} // namespace core
