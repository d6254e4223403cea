/*
 * Keeps properties in a list with unique tags and searches it from the front. Copies of the list
 * are made with clone, while set and value pass the same shared object in and out, so changing a
 * property obtained from value changes the one in the list.
 */
#include "taxpapers/fiscaldocpropertylist.h"

#include "taxpapers/fiscaldocpropertytemplateloader.h"

namespace fiscal {

FiscalDocPropertyList::FiscalDocPropertyList(const FiscalDocPropertyList &other)
{
    *this = other;
}

FiscalDocPropertyList &FiscalDocPropertyList::operator=(const FiscalDocPropertyList &other)
{
    // Without this check, clear would drop the very properties that are about to be cloned.
    if (this == &other)
        return *this;
    m_properties.clear();
    for (const PFiscalDocProperty &property : other.m_properties)
        m_properties << property->clone();
    return *this;
}

void FiscalDocPropertyList::set(const PFiscalDocProperty &property)
{
    if (!property)
        return;
    for (PFiscalDocProperty &existing : m_properties) {
        if (existing->tag() == property->tag()) {
            // The replacement takes the old position, so the output order stays put.
            existing = property;
            return;
        }
    }
    m_properties << property;
}

PFiscalDocProperty FiscalDocPropertyList::value(PropertyTag tag) const
{
    for (const PFiscalDocProperty &property : m_properties) {
        if (property->tag() == tag)
            return property;
    }
    return PFiscalDocProperty();
}

QVariantList FiscalDocPropertyList::toMaps() const
{
    QVariantList maps;
    for (const PFiscalDocProperty &property : m_properties)
        maps << property->toMap();
    return maps;
}

int FiscalDocPropertyList::setMaps(const QVariantList &maps)
{
    // The old contents go first, even if every map then turns out to be skipped.
    m_properties.clear();
    int skipped = 0;
    for (const QVariant &map : maps) {
        const PFiscalDocProperty property
                = map.type() == QVariant::Map
                          ? FiscalDocPropertyTemplateLoader::fromMap(map.toMap())
                          : PFiscalDocProperty();
        // A repeated tag is not counted as skipped: two good maps of one tag and one map of an
        // unknown tag return 1 and leave one property.
        if (property)
            set(property);
        else
            ++skipped;
    }
    return skipped;
}

bool FiscalDocPropertyList::operator==(const FiscalDocPropertyList &other) const
{
    if (m_properties.size() != other.m_properties.size())
        return false;
    for (int i = 0; i < m_properties.size(); ++i) {
        // Compared position by position, so the same properties in another order are unequal.
        if (!(*m_properties.at(i) == *other.m_properties.at(i)))
            return false;
    }
    return true;
}

} // namespace fiscal
