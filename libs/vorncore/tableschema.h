#pragma once

#include "vorncore/tablefield.h"

#include <QString>
#include <QVector>

namespace core {

// A cell whose default differs from its field's default (a row of its own).
struct TableCellDefault
{
    int row;
    int field;
    QVariant value;
};

// The shape of one device table: its rows (numbered from 1), its fields and their
// defaults, and the name of the file that keeps it.
struct TableSchema
{
    int number = 0;
    QString fileName;
    int rows = 0;
    QVector<TableField> fields;
    QVector<TableCellDefault> cellDefaults;

    const TableField *field(int fieldNumber) const;
    bool isValidCell(int row, int field) const;
    QVariant defaultValue(int row, int field) const;

    // nullptr for a number that has no table.
    static const TableSchema *byNumber(int table);
};

} // namespace core
