#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include "qtkit/fixnumber.h"

namespace fiscal {

// A quantity with up to three decimals. Its value is decimal text ("1.5"); numbers and
// qtkit::FixNumber maps are taken too. On the wire the count of decimals comes first,
// then the unsigned little-endian number of those units.
class FiscalDocPropertyQuantity : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyQuantity(const PFiscalDocPropertyTemplate &propertyTemplate);

    qtkit::FixNumber quantity() const { return m_quantity; }

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return m_hasValue; }
    QString valueText() const override { return m_quantity.toString(); }
    QByteArray valueBytes() const override;
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

private:
    bool setQuantity(const qtkit::FixNumber &quantity);

    qtkit::FixNumber m_quantity;
    bool m_hasValue = false;
};

} // namespace fiscal
