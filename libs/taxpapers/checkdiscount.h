#pragma once

#include "qtkit/fixnumber.h"

#include <QString>
#include <QVariantMap>

namespace fiscal {

// A discount or a surcharge, as a percentage (value in hundredths of a percent) or as a sum
// (value in kopecks). A default one has value 0 and changes nothing.
class CheckDiscount
{
public:
    CheckDiscount();

    bool percent() const { return m_percent; }
    void setPercent(bool percent) { m_percent = percent; }
    qtkit::FixNumber value() const { return m_value; }
    void setValue(const qtkit::FixNumber &value);
    // Its number in the register's discount table.
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // False for a surcharge.
    bool isDiscount() const { return m_isDiscount; }
    void setIsDiscount(bool isDiscount) { m_isDiscount = isDiscount; }

    bool isEmpty() const;
    // What it takes off the base (or adds to it): a discount never takes more than the base.
    qtkit::FixNumber amountFor(const qtkit::FixNumber &base) const;
    // The base with the discount or surcharge applied.
    qtkit::FixNumber appliedTo(const qtkit::FixNumber &base) const;

    // Keys "type", "percent", "value" (a qtkit::FixNumber map), "name", "isDiscount".
    void setMap(const QVariantMap &map);
    QVariantMap toMap() const;

    bool operator==(const CheckDiscount &other) const;
    bool operator!=(const CheckDiscount &other) const { return !(*this == other); }

private:
    bool m_percent = false;
    qtkit::FixNumber m_value;
    int m_type = 0;
    QString m_name;
    bool m_isDiscount = true;
};

} // namespace fiscal
