#pragma once

#include <QString>
#include <QVariantMap>

namespace core {

// One cashier of the register's password table. Fields that this client does not
// know travel through unchanged, so that an edit never drops what the fiscal core keeps.
class Cashier
{
public:
    // Bus object that lists the cashiers: {"cashiers": [cashier maps]}.
    static constexpr char CASHIERS_OBJECT_NAME[] = "zunder.cashiers";

    Cashier() = default;

    quint8 number() const { return m_number; }
    void setNumber(quint8 number) { m_number = number; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString inn() const { return m_inn; }
    void setInn(const QString &inn) { m_inn = inn; }
    uint password() const { return m_password; }
    void setPassword(uint password) { m_password = password; }

    // Cashiers are numbered from 1; number 0 is "no cashier".
    bool isValid() const { return m_number != 0; }

    // Keys "number", "name", "inn" and "password" besides the fields passed through.
    QVariantMap toMap() const;
    // False, with a log line, when a key is missing or holds a bad value; those fields
    // are then empty or at their defaults.
    bool setMap(const QVariantMap &map);

    bool operator==(const Cashier &other) const;
    bool operator!=(const Cashier &other) const { return !(*this == other); }

private:
    quint8 m_number = 0;
    QString m_name;
    QString m_inn;
    uint m_password = 0;
    QVariantMap m_otherFields;
};

} // namespace core
