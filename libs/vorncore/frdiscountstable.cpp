/*
 * Converts between the rows of the discount table and the discount maps that callers exchange.
 * Reading goes row by row through getDiscount(), which takes the type from the row number, since
 * no cell stores it. Writing picks the row from the type and falls back on the list position.
 */
#include "vorncore/frdiscountstable.h"

#include "taxpapers/checkdiscount.h"

#include <QDebug>

namespace core {

FrDiscountsTable::FrDiscountsTable()
    : ZunderSettingsTable(NUMBER)
{ }

bool FrDiscountsTable::getDiscounts(QList<QVariant> &discounts) const
{
    discounts.clear();
    for (int row = 1; row <= rowCount(); ++row) {
        fiscal::CheckDiscount discount;
        getDiscount(row, discount);
        discounts.append(discount.toMap());
    }
    return true;
}

void FrDiscountsTable::setDiscounts(const QList<QVariant> &discounts)
{
    for (int i = 0; i < discounts.size(); ++i) {
        fiscal::CheckDiscount discount;
        discount.setMap(discounts.at(i).toMap());
        // If the type of the third entry has no row, i = 2 gives row 3, replacing what an earlier
        // entry of type 3 wrote there.
        const int row = isValidCell(discount.type(), Name) ? discount.type() : i + 1;
        if (!isValidCell(row, Name)) {
            qWarning() << "Discount" << discount.type() << "has no place in the discount table";
            continue;
        }
        setValueCutting(row, Name, discount.name());
        setValue(row, IsDiscount, discount.isDiscount());
        setValue(row, Percent, discount.percent());
        if (!setValue(row, Value, discount.value().value()))
            qWarning() << "Discount" << row << "keeps its value: the table cannot hold"
                       << discount.value().toString();
    }
}

bool FrDiscountsTable::getDiscount(int number, fiscal::CheckDiscount &discount) const
{
    if (!isValidCell(number, Name))
        return false;
    discount.setType(number);
    discount.setName(text(number, Name));
    discount.setIsDiscount(this->number(number, IsDiscount) != 0);
    discount.setPercent(this->number(number, Percent) != 0);
    // The cell counts hundredths: 1250 is read as 12.50.
    discount.setValue(qtkit::FixNumber(100, qint64(this->number(number, Value))));
    return true;
}

} // namespace core
