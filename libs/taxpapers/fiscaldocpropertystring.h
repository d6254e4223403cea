#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include <QString>

namespace fiscal {

// A text tag; CP866 on the wire, at most the template's size in characters.
class FiscalDocPropertyString : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyString(const PFiscalDocPropertyTemplate &propertyTemplate);

    QString text() const { return m_text; }

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return m_hasValue; }
    QString valueText() const override { return m_text; }
    QByteArray valueBytes() const override;
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

private:
    bool setText(const QString &text);

    QString m_text;
    bool m_hasValue = false;
};

} // namespace fiscal
