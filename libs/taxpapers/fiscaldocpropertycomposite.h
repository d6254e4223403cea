#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include <QList>

namespace fiscal {

// A tag made of nested tags, in the order they were added; only the tags its template
// lists may be nested. Its value is the list of the nested tags' maps.
class FiscalDocPropertyComposite : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyComposite(const PFiscalDocPropertyTemplate &propertyTemplate);
    FiscalDocPropertyComposite(const FiscalDocPropertyComposite &other);
    FiscalDocPropertyComposite &operator=(const FiscalDocPropertyComposite &other) = delete;

    QList<PFiscalDocProperty> children() const { return m_children; }
    // The last nested property of that tag, or null.
    PFiscalDocProperty child(PropertyTag tag) const;
    // Refused when the tag may not be nested here or the block would grow too long.
    bool addChild(const PFiscalDocProperty &child);

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return !m_children.isEmpty(); }
    QString valueText() const override;
    QString printText(int lineWidth) const override;
    QByteArray valueBytes() const override;
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

private:
    // addChild for a composite being read, whose value size so far the caller keeps in
    // size: working it out again for every child would take time growing with the square
    // of their number.
    bool appendChild(const PFiscalDocProperty &child, int &size);

    QList<PFiscalDocProperty> m_children;
};

} // namespace fiscal
