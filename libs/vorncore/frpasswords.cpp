/*
 * Keeps cashiers in table rows and finds them by number or by password. Lookups ask isInUse()
 * whether a row is filled before cashierOf() builds a cashier from it. A whole list is prepared in
 * a copy and assigned at the end, while a single cashier is written straight into the object.
 * contentSaved() raises a mark that stays up until setIsChanged(false) clears it.
 */
#include "vorncore/frpasswords.h"

#include <QDebug>

#include <atomic>

namespace core {

namespace {

// Atomic, so that threads can set and read the mark through different objects without a lock.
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

bool FrPasswords::setCashisrsList(const QList<QVariant> &cashiers)
{
    // Built aside: one bad entry must not leave a table without the real cashiers, where
    // the factory password would let anybody in.
    FrPasswords replaced(*this);
    for (int row = 1; row <= rowCount(); ++row)
        replaced.clearRow(row);
    for (int i = 0; i < cashiers.size(); ++i) {
        const QVariant &entry = cashiers.at(i);
        Cashier cashier;
        if (entry.userType() != QMetaType::QVariantMap || !cashier.setMap(entry.toMap())) {
            qWarning() << "Entry" << i + 1 << "of the cashiers list is not a cashier;"
                       << "the list is refused";
            return false;
        }
        // Two entries with the same number share a row, so the later one wins.
        if (!replaced.setCashier(cashier)) {
            qWarning() << "Cashier" << cashier.number()
                       << "has no place in the password table; the list is refused";
            return false;
        }
    }
    *this = replaced;
    return true;
}

Cashier FrPasswords::cashierByNumber(uchar number) const
{
    // The cell check comes first so that isInUse() reads only rows the table has.
    return isValidCell(number, Password) && isInUse(number) ? cashierOf(number) : Cashier();
}

Cashier FrPasswords::cashierByPassword(uint password) const
{
    for (int row = 1; row <= rowCount(); ++row) {
        // Without the isInUse() check, password 0 would match the first empty row.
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
    // One filled cell is enough: a row with a name and password 0 is in use.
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
    // A save without changes leaves the mark alone, so it cannot hide an earlier change.
    if (changed)
        cashiersChanged.store(true);
}

} // namespace core
