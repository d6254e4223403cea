/*
 * Declares the flag property, which remembers whether a value was ever set apart from the flag
 * itself.
 */
#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

namespace fiscal {

// A flag tag: one byte, 0 or 1.
class FiscalDocPropertyBool : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyBool(const PFiscalDocPropertyTemplate &propertyTemplate);

    bool flag() const { return m_flag; }

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return m_hasValue; }
    QString valueText() const override;
    QByteArray valueBytes() const override;
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

private:
    bool m_flag = false;
    // Needed because false is a valid value; it becomes true on the first accepted value and no
    // method here clears it.
    bool m_hasValue = false;
};

} // namespace fiscal
