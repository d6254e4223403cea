/*
 * Looks up fields and defaults in the shape of a table. A default given for one particular cell
 * wins over the default of its field, and an unknown field gives a null pointer or an invalid
 * variant.
 */
#include "vorncore/tableschema.h"

namespace core {

const TableField *TableSchema::field(int fieldNumber) const
{
    for (const TableField &f : fields) {
        if (f.number == fieldNumber)
            return &f;
    }
    return nullptr;
}

bool TableSchema::isValidCell(int row, int fieldNumber) const
{
    return row >= 1 && row <= rows && field(fieldNumber) != nullptr;
}

QVariant TableSchema::defaultValue(int row, int fieldNumber) const
{
    for (const TableCellDefault &cell : cellDefaults) {
        if (cell.row == row && cell.field == fieldNumber)
            return cell.value;
    }
    const TableField *f = field(fieldNumber);
    return f ? f->defaultValue : QVariant();
}

} // namespace core
