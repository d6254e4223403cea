#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include <QDateTime>

namespace fiscal {

// A date and time to the second. The wall-clock time travels as if it were UTC: four
// bytes of seconds since 1970, little-endian; in maps it is ISO text.
class FiscalDocPropertyDateTime : public FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyDateTime(const PFiscalDocPropertyTemplate &propertyTemplate);

    QDateTime dateTime() const { return m_dateTime; }

    QVariant value() const override;
    bool setValue(const QVariant &value) override;
    bool hasValue() const override { return m_dateTime.isValid(); }
    QString valueText() const override;
    QByteArray valueBytes() const override;
    bool setValueBytes(const QByteArray &bytes) override;
    PFiscalDocProperty clone() const override;

protected:
    QVariant mapValue() const override;

private:
    bool setDateTime(const QDateTime &dateTime);

    QDateTime m_dateTime;
};

} // namespace fiscal
