#pragma once

#include "taxpapers/propertytag.h"

#include <QSharedPointer>
#include <QVariantMap>

namespace fiscal {

struct FiscalDocPropertyTemplate;
class FiscalDocPropertyBase;

typedef QSharedPointer<FiscalDocPropertyBase> PFiscalDocProperty;
typedef QSharedPointer<const FiscalDocPropertyTemplate> PFiscalDocPropertyTemplate;

// One fiscal tag with its value. Properties are made by FiscalDocPropertyTemplateLoader;
// each value type is a class of its own. A value that does not fit the tag (a wrong length,
// a number too wide, text too long) is refused and leaves the property as it was.
class FiscalDocPropertyBase
{
public:
    explicit FiscalDocPropertyBase(const PFiscalDocPropertyTemplate &propertyTemplate);
    virtual ~FiscalDocPropertyBase();

    PropertyTag tag() const;
    QString name() const;
    QString label() const;

    // The value as a QVariant; the base has none.
    virtual QVariant value() const;
    virtual bool setValue(const QVariant &value) = 0;
    virtual bool hasValue() const = 0;
    // The value as printed, without the label.
    virtual QString valueText() const = 0;
    // The label and the value laid out for a line of lineWidth characters (none when
    // lineWidth is 0 or less): on one line when both fit, else on two.
    virtual QString printText(int lineWidth) const;

    // The value as it travels inside a tag block, and back.
    virtual QByteArray valueBytes() const = 0;
    virtual bool setValueBytes(const QByteArray &bytes) = 0;
    // Tag and length (16-bit little-endian each) followed by the value bytes.
    QByteArray tlv() const;

    // {"tag": number, "value": the value in its map form}.
    QVariantMap toMap() const;
    // Takes "value" of such a map; false when it is missing or refused.
    bool setMap(const QVariantMap &map);

    virtual PFiscalDocProperty clone() const = 0;
    bool operator==(const FiscalDocPropertyBase &other) const;

protected:
    const FiscalDocPropertyTemplate &propertyTemplate() const { return *m_template; }
    const PFiscalDocPropertyTemplate &templatePointer() const { return m_template; }
    // The JSON-friendly form of the value and its reader; the plain value by default.
    virtual QVariant mapValue() const;
    virtual bool setMapValue(const QVariant &value);

private:
    PFiscalDocPropertyTemplate m_template;
};

} // namespace fiscal
