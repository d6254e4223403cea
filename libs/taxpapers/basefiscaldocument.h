#pragma once

#include "taxpapers/fiscaldocpropertybase.h"
#include "taxpapers/regdata.h"

#include <QMultiMap>

namespace fiscal {

class BaseCheck;

typedef QMultiMap<PropertyTag, PFiscalDocProperty> FiscalDocPropertiesMap;

// A fiscal document: the registration data it was made under, its number and fiscal sign,
// and its fiscal tags by tag number. A tag looked up gives the property inserted last.
class BaseFiscalDocument
{
public:
    explicit BaseFiscalDocument(bool bso);
    virtual ~BaseFiscalDocument();

    // Made by a register registered for strict-reporting forms (tag 1110).
    bool isBso() const { return m_bso; }
    RegData regData() const { return m_regData; }
    void setRegData(const RegData &regData) { m_regData = regData; }
    quint32 docNumber() const { return m_docNumber; }
    void setDocNumber(quint32 number) { m_docNumber = number; }
    quint32 fiscalCode() const { return m_fiscalCode; }
    void setFiscalCode(quint32 code) { m_fiscalCode = code; }

    FiscalDocPropertiesMap properties() const { return m_properties; }
    void setPropertiesMap(const FiscalDocPropertiesMap &properties) { m_properties = properties; }
    PFiscalDocProperty property(PropertyTag tag) const { return m_properties.value(tag); }

    // Fills the tags from the registration data and the document's own content; the flag
    // says whether positions become tags too.
    virtual void build(bool withOperations) = 0;

protected:
    // The tags every check document has: the header from the registration data and the
    // check, the calculation sign, the date, the sums by money type and by VAT rate, the
    // check's own tags and, when asked, one 1059 per position.
    void buildCheckDocument(const BaseCheck &check, bool withOperations);
    // Skips empty texts and values the tag refuses.
    void insert(PropertyTag tag, const QVariant &value);

private:
    bool m_bso;
    RegData m_regData;
    quint32 m_docNumber = 0;
    quint32 m_fiscalCode = 0;
    FiscalDocPropertiesMap m_properties;
};

} // namespace fiscal
