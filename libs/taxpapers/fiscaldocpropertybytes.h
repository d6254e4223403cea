#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include <QByteArray>

namespace fiscal {

// Raw bytes, at most the template's size; hexadecimal text in maps and print.
class FiscalDocPropertyBytes : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyBytes(const PFiscalDocPropertyTemplate &propertyTemplate);

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return m_hasValue; }
    QString valueText() const override;
    QByteArray valueBytes() const override { return m_bytes; }
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

protected:
    QVariant mapValue() const override;

private:
    QByteArray m_bytes;
    bool m_hasValue = false;
};

} // namespace fiscal
