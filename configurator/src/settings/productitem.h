#pragma once

#include "qtkit/fixnumber.h"

#include <QString>
#include <QVariantMap>

// One product of the cash page's product list.
class ProductItem
{
public:
    ProductItem() = default;
    ProductItem(const QString &name, const qtkit::FixNumber &price, const QString &unit);
    // Takes the keys that are present; the others keep their default.
    explicit ProductItem(const QVariantMap &map);

    // "name", "price" as text and "edinica".
    QVariantMap toMap() const;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // In roubles, scale 100.
    qtkit::FixNumber price() const { return m_price; }
    void setPrice(const qtkit::FixNumber &price) { m_price = price; }
    QString unit() const { return m_unit; }
    void setUnit(const QString &unit) { m_unit = unit; }

private:
    static constexpr unsigned PriceScale = 100;

    QString m_name;
    qtkit::FixNumber m_price {PriceScale};
    QString m_unit;
};
