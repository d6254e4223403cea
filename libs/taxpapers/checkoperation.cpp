/*
 * Holds one sold item and converts it to and from both the fiscal item tag and a QVariantMap.
 * Price times quantity gives cost(), and the position's own discount turns that into total();
 * neither result is stored, so a changed price or quantity shows at once. toItemProperty writes
 * the item tag for an amount the caller supplies. fromItemProperty goes the other way and infers a
 * discount or surcharge when the stated cost differs from the computed one. Position tags without
 * a field of their own are kept in m_properties.
 */
#include "taxpapers/checkoperation.h"

#include "taxpapers/fiscaldocpropertycomposite.h"
#include "taxpapers/fiscaldocpropertymoney.h"
#include "taxpapers/fiscaldocpropertyquantity.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/mapreader.h"
#include "taxpapers/moneyrule.h"

#include <QDebug>

namespace fiscal {

namespace {

const QString NameKey = QStringLiteral("name");
const QString PriceKey = QStringLiteral("price");
const QString QuantityKey = QStringLiteral("quantity");
const QString DiscountKey = QStringLiteral("discount");
const QString TaxKey = QStringLiteral("tax");
const QString SectionKey = QStringLiteral("section");
const QString BarcodeKey = QStringLiteral("barcode");
const QString SectionNameKey = QStringLiteral("sectionName");
const QString TaxTagKey = QStringLiteral("taxTag");
const QString MethodKey = QStringLiteral("method");
const QString PropertiesKey = QStringLiteral("properties");
const QString TotalKey = QStringLiteral("total");

} // namespace

CheckOperation::CheckOperation()
    : m_price(MoneyRule::zero())
    , m_quantity(MoneyRule::QuantityScale)
{ }

void CheckOperation::setPrice(const qtkit::FixNumber &price)
{
    m_price = MoneyRule::money(price);
}

void CheckOperation::setQuantity(const qtkit::FixNumber &quantity)
{
    m_quantity = MoneyRule::quantity(quantity);
}

qtkit::FixNumber CheckOperation::cost() const
{
    return MoneyRule::cost(m_price, m_quantity);
}

qtkit::FixNumber CheckOperation::total() const
{
    return m_discount.appliedTo(cost());
}

PropertyTag CheckOperation::taxTagOf(int taxNumber)
{
    switch (taxNumber) {
    case 1:
        return PropertyTag::Vat18;
    case 2:
        return PropertyTag::Vat10;
    case 3:
        return PropertyTag::Vat18118;
    case 4:
        return PropertyTag::Vat10110;
    case 5:
        return PropertyTag::Vat0;
    case 6:
        return PropertyTag::NoVat;
    default:
        // Zero means that there is no VAT tag at all, whereas tax number 6 has a real tag, NoVat.
        return PropertyTag(0);
    }
}

// This list decides what fromProperty accepts, so a new position tag must be added here before it
// can be taken from a check or an item.
bool CheckOperation::isOperationTag(PropertyTag tag)
{
    switch (tag) {
    case PropertyTag::ItemCode:
    case PropertyTag::ExtraItemProperty:
    case PropertyTag::Unit:
    case PropertyTag::ItemSubject:
    case PropertyTag::PaymentMethod:
    case PropertyTag::ItemAgentFlags:
    case PropertyTag::AgentData:
    case PropertyTag::SupplierData:
    case PropertyTag::SupplierInn:
    case PropertyTag::Excise:
    case PropertyTag::CountryCode:
    case PropertyTag::CustomsDeclaration:
    case PropertyTag::SupplierPaymentDetails:
        return true;
    default:
        return false;
    }
}

bool CheckOperation::fromProperty(const PFiscalDocProperty &property)
{
    if (!property || !property->hasValue() || !isOperationTag(property->tag()))
        return false;
    // The payment method goes into its own field and not into the list, because toItemProperty
    // writes m_method itself and then adds everything in the list; a copy there would offer the
    // same tag twice.
    if (property->tag() == PropertyTag::PaymentMethod)
        m_method = quint8(property->value().toUInt());
    else
        m_properties.set(property);
    return true;
}

// Quantity and discount do not count here; operator== builds on this comparison and adds them
// together with the remaining fields.
bool CheckOperation::equil(const CheckOperation &other) const
{
    return m_itemName == other.m_itemName && m_price == other.m_price
           && m_section == other.m_section && m_taxNumber == other.m_taxNumber;
}

// The item's cost and its VAT both follow amount and not total(), so a discount taken outside this
// position reaches the two of them alike.
PFiscalDocProperty CheckOperation::toItemProperty(const qtkit::FixNumber &amount) const
{
    // The cast below is valid only as long as the loader builds a composite for the Item tag.
    const PFiscalDocProperty item = FiscalDocPropertyTemplateLoader()[PropertyTag::Item];
    auto *composite = static_cast<FiscalDocPropertyComposite *>(item.data());
    const auto add = [composite](PropertyTag tag, const QVariant &value) {
        composite->addChild(FiscalDocPropertyTemplateLoader::create(tag, value));
    };
    add(PropertyTag::ItemName, m_itemName);
    add(PropertyTag::ItemPrice, m_price.toMap());
    add(PropertyTag::Quantity, m_quantity.toMap());
    add(PropertyTag::ItemTotal, MoneyRule::money(amount).toMap());
    // Tax number 0, which is the default, or one above 6 gets neither a rate nor a VAT sum.
    if (m_taxNumber >= 1 && m_taxNumber <= 6) {
        add(PropertyTag::VatRate, m_taxNumber);
        add(PropertyTag::ItemVat, MoneyRule::vatOf(amount, quint8(m_taxNumber)).toMap());
    }
    add(PropertyTag::PaymentMethod, m_method);
    // Clones keep the item independent: a later change to one of its children does not reach this
    // position.
    for (const PFiscalDocProperty &property : m_properties.list())
        composite->addChild(property->clone());
    return item;
}

// toItemProperty writes no section, section name or barcode, so these keep their defaults in a
// position read back here.
CheckOperation CheckOperation::fromItemProperty(const PFiscalDocProperty &item, bool *ok)
{
    CheckOperation operation;
    const auto *composite = item && item->tag() == PropertyTag::Item
                                    ? static_cast<const FiscalDocPropertyComposite *>(item.data())
                                    : nullptr;
    const PFiscalDocProperty name = composite ? composite->child(PropertyTag::ItemName) : nullptr;
    const PFiscalDocProperty price = composite ? composite->child(PropertyTag::ItemPrice) : nullptr;
    const PFiscalDocProperty quantity
            = composite ? composite->child(PropertyTag::Quantity) : nullptr;
    *ok = name && price && quantity;
    // What goes back here is a default position, which does not show the failure by itself, so
    // callers have to check ok.
    if (!*ok)
        return operation;
    operation.setItemName(name->value().toString());
    operation.setPrice(static_cast<FiscalDocPropertyMoney *>(price.data())->money());
    operation.setQuantity(static_cast<FiscalDocPropertyQuantity *>(quantity.data())->quantity());
    // The name, price, quantity and totals turn up again in this loop, and fromProperty refuses
    // them because isOperationTag does not list them.
    for (const PFiscalDocProperty &child : composite->children()) {
        if (child->tag() == PropertyTag::VatRate) {
            operation.setTaxNumber(int(child->value().toUInt()));
            // The item states only the tax number, so the check's VAT tag is derived from it
            // again.
            operation.setTaxTag(taxTagOf(operation.taxNumber()));
        } else {
            operation.fromProperty(child->clone());
        }
    }
    // A cost that differs from price times quantity was changed by a discount or surcharge.
    if (const PFiscalDocProperty total = composite->child(PropertyTag::ItemTotal)) {
        const qtkit::FixNumber stated
                = static_cast<FiscalDocPropertyMoney *>(total.data())->money();
        // cost() reads the price and quantity, so both must have been set before this point.
        const qtkit::FixNumber cost = operation.cost();
        // With a price of 50.00 and a quantity of 3.000 the cost is 150.00: a stated 140.00
        // becomes a discount of 10.00, and a stated 155.00 a surcharge of 5.00. Either way total()
        // comes back to the stated sum. The result is always a plain sum, so a percentage that led
        // to it is not recovered.
        if (stated != cost) {
            CheckDiscount discount;
            discount.setIsDiscount(stated < cost);
            discount.setValue(stated < cost ? cost - stated : stated - cost);
            operation.setDiscount(discount);
        }
    }
    return operation;
}

void CheckOperation::setMap(const QVariantMap &map)
{
    MapReader reader(map, "position");
    m_itemName = reader.text(NameKey);
    setPrice(reader.fixNumber(PriceKey, MoneyRule::MoneyScale));
    setQuantity(reader.fixNumber(QuantityKey, MoneyRule::QuantityScale));
    // Resetting first keeps an earlier discount from surviving a map that has none.
    m_discount = CheckDiscount();
    if (reader.has(DiscountKey))
        m_discount.setMap(reader.map(DiscountKey));
    m_taxNumber = int(reader.number(TaxKey, 0xFF));
    m_section = int(reader.number(SectionKey, 0xFFFF));
    m_barcode = reader.text(BarcodeKey, MapReader::Optional);
    m_sectionName = reader.text(SectionNameKey, MapReader::Optional);
    // The VAT tag is taken as stored and not derived from the tax number, unlike in
    // fromItemProperty.
    m_taxTag = PropertyTag(reader.number(TaxTagKey, 0xFFFF, MapReader::Optional));
    // A missing key gives the default and does not keep the method set earlier.
    m_method = reader.has(MethodKey) ? quint8(reader.number(MethodKey, 0xFF)) : DefaultMethod;
    const int skipped = m_properties.setMaps(reader.list(PropertiesKey, MapReader::Optional));
    reader.report();
    if (skipped)
        qWarning() << "position" << m_itemName << "lost" << skipped << "unreadable properties";
}

QVariantMap CheckOperation::toMap() const
{
    QVariantMap map = {{NameKey, m_itemName},
                       {PriceKey, m_price.toMap()},
                       {QuantityKey, m_quantity.toMap()},
                       {TaxKey, m_taxNumber},
                       {SectionKey, m_section},
                       {SectionNameKey, m_sectionName},
                       {TaxTagKey, uint(tagNumber(m_taxTag))},
                       {MethodKey, uint(m_method)},
                       {TotalKey, total().toMap()}};
    // A discount of value 0 is not written, and setMap answers the missing key with a default one.
    if (!m_discount.isEmpty())
        map.insert(DiscountKey, m_discount.toMap());
    if (!m_barcode.isEmpty())
        map.insert(BarcodeKey, m_barcode);
    if (!m_properties.isEmpty())
        map.insert(PropertiesKey, m_properties.toMaps());
    return map;
}

bool CheckOperation::operator==(const CheckOperation &other) const
{
    return equil(other) && m_quantity == other.m_quantity && m_discount == other.m_discount
           && m_sectionName == other.m_sectionName && m_taxTag == other.m_taxTag
           && m_method == other.m_method && m_barcode == other.m_barcode
           && m_properties == other.m_properties;
}

} // namespace fiscal
