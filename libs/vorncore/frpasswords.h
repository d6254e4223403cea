#pragma once

#include "vorncore/zundersettingstable.h"

#include "zunderclient/cashier.h"

#include <QList>

namespace core {

// Cashiers and their passwords (table 3), one cashier a row; the row number is
// the cashier's number. A row whose cells all hold their empty defaults is unused.
class FrPasswords : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 3;
    enum Field { Password = 1, Name = 2, Inn = 3 };

    FrPasswords();

    // The cashiers of the rows in use, in the order of their numbers, as cashier maps.
    QList<QVariant> cashiersList() const;
    // The cashiers of the list take the rows of their numbers; every other row becomes
    // unused; a name or INN too long for its cell is cut. A list with an entry that is
    // not a whole cashier map, or whose number or password has no row, is refused
    // whole, with a log line: false, and the table is left as it was.
    bool setCashisrsList(const QList<QVariant> &cashiers);
    // Not valid when the row is unused.
    Cashier cashierByNumber(uchar number) const;
    // The cashier of the lowest number with that password; not valid when none has it.
    Cashier cashierByPassword(uint password) const;
    // Replaces the cashier with that number; false when the table has no row for it.
    bool setCashier(const Cashier &cashier);

    // Whether the stored cashiers changed since the mark was last cleared. The mark
    // belongs to the process, not to the object.
    bool isChanged() const;
    void setIsChanged(bool changed);

protected:
    void contentSaved(bool changed) override;

private:
    bool isInUse(int row) const;
    Cashier cashierOf(int row) const;
};

} // namespace core
