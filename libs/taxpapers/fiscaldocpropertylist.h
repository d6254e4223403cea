#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include <QList>
#include <QVariantList>

namespace fiscal {

// Properties of a check or a position, one per tag in the order of their first arrival.
// A copy holds copies of the properties, so a copied check never shares them.
class FiscalDocPropertyList
{
public:
    FiscalDocPropertyList() = default;
    FiscalDocPropertyList(const FiscalDocPropertyList &other);
    FiscalDocPropertyList &operator=(const FiscalDocPropertyList &other);

    // Replaces a property of the same tag; null is ignored.
    void set(const PFiscalDocProperty &property);
    PFiscalDocProperty value(PropertyTag tag) const;
    bool contains(PropertyTag tag) const { return !value(tag).isNull(); }
    QList<PFiscalDocProperty> list() const { return m_properties; }
    bool isEmpty() const { return m_properties.isEmpty(); }

    QVariantList toMaps() const;
    // Reads property maps; entries of unknown tags or with refused values are skipped.
    // Returns how many were skipped.
    int setMaps(const QVariantList &maps);

    bool operator==(const FiscalDocPropertyList &other) const;
    bool operator!=(const FiscalDocPropertyList &other) const { return !(*this == other); }

private:
    QList<PFiscalDocProperty> m_properties;
};

} // namespace fiscal
