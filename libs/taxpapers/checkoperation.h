#pragma once

#include "taxpapers/checkdiscount.h"
#include "taxpapers/fiscaldocpropertylist.h"
#include "taxpapers/propertytag.h"

#include "qtkit/fixnumber.h"

#include <QString>
#include <QVariantMap>

namespace fiscal {

// A position of a check: an item with its price (kopecks), quantity (thousandths), an own
// discount or surcharge, its section and tax, and the fiscal tags that belong to it.
class CheckOperation
{
public:
    // Full payment, what a position is unless a client says otherwise (tag 1214).
    static constexpr quint8 DefaultMethod = 4;

    CheckOperation();

    QString itemName() const { return m_itemName; }
    void setItemName(const QString &name) { m_itemName = name; }
    qtkit::FixNumber price() const { return m_price; }
    void setPrice(const qtkit::FixNumber &price);
    qtkit::FixNumber quantity() const { return m_quantity; }
    void setQuantity(const qtkit::FixNumber &quantity);
    CheckDiscount discount() const { return m_discount; }
    void setDiscount(const CheckDiscount &discount) { m_discount = discount; }
    bool hasDiscount() const { return !m_discount.isEmpty(); }
    int section() const { return m_section; }
    void setSection(int section) { m_section = section; }
    QString sectionName() const { return m_sectionName; }
    void setSectionName(const QString &name) { m_sectionName = name; }
    int taxNumber() const { return m_taxNumber; }
    void setTaxNumber(int taxNumber) { m_taxNumber = taxNumber; }
    // The check's VAT tag for this position's tax (1102 to 1107), PropertyTag(0) for none.
    PropertyTag taxTag() const { return m_taxTag; }
    void setTaxTag(PropertyTag tag) { m_taxTag = tag; }
    // Payment method byte (tag 1214).
    quint8 method() const { return m_method; }
    void setMethod(quint8 method) { m_method = method; }
    QString barcode() const { return m_barcode; }
    void setBarcode(const QString &barcode) { m_barcode = barcode; }
    QList<PFiscalDocProperty> properties() const { return m_properties.list(); }

    // price * quantity.
    qtkit::FixNumber cost() const;
    // The cost with the position's own discount or surcharge applied.
    qtkit::FixNumber total() const;

    // The check's VAT tag for a tax number 1 to 6, PropertyTag(0) for any other.
    static PropertyTag taxTagOf(int taxNumber);
    // Whether a tag belongs to a position rather than to the check.
    static bool isOperationTag(PropertyTag tag);
    // Takes a position tag (1214 becomes the method); false for any other property.
    bool fromProperty(const PFiscalDocProperty &property);
    // The same item sold under the same terms: name, price, section and tax.
    bool equil(const CheckOperation &other) const;

    // The position as tag 1059 with amount as its cost (the total after every discount).
    PFiscalDocProperty toItemProperty(const qtkit::FixNumber &amount) const;
    // A position read back from tag 1059; ok is false when name, price or quantity is missing.
    static CheckOperation fromItemProperty(const PFiscalDocProperty &item, bool *ok);

    // Keys "name", "price" and "quantity" (qtkit::FixNumber maps), "tax", "section", and when
    // present "discount" (a CheckDiscount map), "barcode", "sectionName", "taxTag", "method",
    // "properties" (a list of property maps). toMap adds "total", which setMap ignores.
    void setMap(const QVariantMap &map);
    QVariantMap toMap() const;

    bool operator==(const CheckOperation &other) const;
    bool operator!=(const CheckOperation &other) const { return !(*this == other); }

private:
    QString m_itemName;
    qtkit::FixNumber m_price;
    qtkit::FixNumber m_quantity;
    CheckDiscount m_discount;
    int m_section = 0;
    QString m_sectionName;
    int m_taxNumber = 0;
    PropertyTag m_taxTag = PropertyTag(0);
    quint8 m_method = DefaultMethod;
    QString m_barcode;
    FiscalDocPropertyList m_properties;
};

} // namespace fiscal
