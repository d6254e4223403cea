#include "vorncore/frpasswords.h"

#include <QDebug>

#include <atomic>

namespace core {

namespace {

std::atomic<bool> cashiersChanged {false};

} // namespace

FrPasswords::FrPasswords()
    : ZunderSettingsTable(NUMBER)
{ }

QList<QVariant> FrPasswords::cashiersList() const
{
    QList<QVariant> cashiers;
    for (int row = 1; row <= rowCount(); ++row) {
        if (isInUse(row))
            cashiers.append(cashierOf(row).toMap());
    }
    return cashiers;
}

void FrPasswords::setCashisrsList(const QList<QVariant> &cashiers)
{
    for (int row = 1; row <= rowCount(); ++row)
        clearRow(row);
    for (const QVariant &entry : cashiers) {
        Cashier cashier;
        cashier.setMap(entry.toMap());
        if (!setCashier(cashier))
            qWarning() << "Cashier" << cashier.number() << "has no place in the password table";
    }
}

Cashier FrPasswords::cashierByNumber(uchar number) const
{
    return isValidCell(number, Password) && isInUse(number) ? cashierOf(number) : Cashier();
}

Cashier FrPasswords::cashierByPassword(uint password) const
{
    for (int row = 1; row <= rowCount(); ++row) {
        if (isInUse(row) && this->number(row, Password) == password)
            return cashierOf(row);
    }
    return Cashier();
}

bool FrPasswords::setCashier(const Cashier &cashier)
{
    const int row = cashier.number();
    // The password first: a cashier without the password asked for must not be stored.
    if (!isValidCell(row, Password) || !setValue(row, Password, cashier.password()))
        return false;
    setValueCutting(row, Name, cashier.name());
    setValueCutting(row, Inn, cashier.inn());
    return true;
}

bool FrPasswords::isChanged() const
{
    return cashiersChanged.load();
}

void FrPasswords::setIsChanged(bool changed)
{
    cashiersChanged.store(changed);
}

bool FrPasswords::isInUse(int row) const
{
    return number(row, Password) != 0 || !text(row, Name).isEmpty() || !text(row, Inn).isEmpty();
}

Cashier FrPasswords::cashierOf(int row) const
{
    Cashier cashier;
    cashier.setNumber(quint8(row));
    cashier.setPassword(number(row, Password));
    cashier.setName(text(row, Name));
    cashier.setInn(text(row, Inn));
    return cashier;
}

void FrPasswords::contentSaved(bool changed)
{
    if (changed)
        cashiersChanged.store(true);
}

} // namespace core
