/*
 * Converts a product to and from a key-value map, with the price as text in between.
 */
#include "settings/productitem.h"

#include <QDebug>

namespace {
const QString NameKey = QStringLiteral("name");
const QString PriceKey = QStringLiteral("price");
const QString UnitKey = QStringLiteral("edinica");
} // namespace

ProductItem::ProductItem(const QString &name, const qtkit::FixNumber &price, const QString &unit)
    : m_name(name)
    , m_price(price)
    , m_unit(unit)
{ }

ProductItem::ProductItem(const QVariantMap &map)
    : m_name(map.value(NameKey).toString())
    , m_unit(map.value(UnitKey).toString())
{
    // Without a price key the member keeps its initial value, made with PriceScale. A price that
    // is present but does not parse is logged, and the product is still built with that invalid
    // number.
    if (!map.contains(PriceKey))
        return;
    const QString price = map.value(PriceKey).toString();
    m_price = qtkit::FixNumber(PriceScale, price);
    if (!m_price.isValid())
        qWarning().noquote() << "PRODUCT" << m_name << "PRICE IS NOT A NUMBER:" << price;
}

QVariantMap ProductItem::toMap() const
{
    return {{NameKey, m_name}, {PriceKey, m_price.toString()}, {UnitKey, m_unit}};
}
