#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include "qtkit/fixnumber.h"

namespace fiscal {

// A sum of money. Its value is a whole number of kopecks (a qtkit::FixNumber map is taken
// too); on the wire an unsigned little-endian number of as few bytes as it needs.
class FiscalDocPropertyMoney : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyMoney(const PFiscalDocPropertyTemplate &propertyTemplate);

    qtkit::FixNumber money() const;

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return m_hasValue; }
    QString valueText() const override;
    QByteArray valueBytes() const override;
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

private:
    bool setKopecks(qint64 kopecks);

    qint64 m_kopecks = 0;
    bool m_hasValue = false;
};

} // namespace fiscal
