#pragma once

#include <QVariant>

namespace core {

// How a cell of a device table is held. In memory a number is a uint, a text a
// QString and raw bytes a QByteArray; size is the cell's width on the wire.
enum class TableCellType {
    Bcd, // a number sent as packed BCD of size bytes
    Binary, // a number sent as size bytes, most significant first
    Text, // CP866 text of at most size bytes
    Bytes, // exactly size raw bytes
};

struct TableField
{
    int number = 0;
    TableCellType type = TableCellType::Binary;
    int size = 1;
    QVariant defaultValue;
    uint minimum = 0;
    // 0 stands for the largest number the width holds.
    uint maximum = 0;

    bool isNumber() const { return type == TableCellType::Bcd || type == TableCellType::Binary; }
    uint largest() const;

    enum class LongText { Refuse, Cut };

    // The value in the cell's own form, or false when the cell cannot hold it. A text
    // too long for the cell is refused or cut to fit.
    bool normalize(const QVariant &value, QVariant &out,
                   LongText longText = LongText::Refuse) const;
};

} // namespace core
