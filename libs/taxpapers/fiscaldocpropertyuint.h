#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

namespace fiscal {

// An unsigned number of a fixed byte width (1, 2 or 4). Prints as the name of its value
// or of its set bits when the template names them, else in decimal.
class FiscalDocPropertyUInt : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyUInt(const PFiscalDocPropertyTemplate &propertyTemplate);

    quint32 number() const { return m_number; }

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return m_hasValue; }
    QString valueText() const override;
    QByteArray valueBytes() const override;
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

private:
    quint64 maximum() const;

    quint32 m_number = 0;
    bool m_hasValue = false;
};

} // namespace fiscal
