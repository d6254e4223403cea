/*
 * Answers the two table commands, one reading and one writing a single cell, and hands other codes
 * to the base executor. Both take the cell's address from the command's data and get the table
 * through tableOf, which settles wrong addresses before a value is touched. A write changes the
 * loaded table and then saves it, and reports success only after both steps.
 */
#include "frtasks/fscprogrammingmodeexecutor.h"

#include "fscbussettings.h"

#include "vorncore/zundersettingstable.h"
#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QSharedPointer>

namespace {

struct Cell
{
    int table;
    int row;
    int field;
};

// A missing or non-numeric entry becomes 0, as QVariant::toInt gives; whether such an address
// exists is left to tableOf.
Cell cellOf(const core::FrCmd &cmd)
{
    const QVariantMap data = cmd.data();
    return {data.value(QStringLiteral("table")).toInt(), data.value(QStringLiteral("row")).toInt(),
            data.value(QStringLiteral("col")).toInt()};
}

// The table that holds the cell, freshly loaded; null with the result code when there is
// no such table or it has no such cell.
QSharedPointer<core::ZunderSettingsTable> tableOf(const Cell &cell, core::FrCmd::Result &error)
{
    QSharedPointer<core::ZunderSettingsTable> table = FscBusSettings::table(cell.table);
    if (!table) {
        error = FrResult::WrongTable;
    } else if (!table->isValidCell(cell.row, cell.field)) {
        error = FrResult::WrongField;
        // Dropping the table makes null the one sign of failure, so callers test the pointer
        // alone. The code in error is written only on failure.
        table.reset();
    }
    return table;
}

} // namespace

bool FscProgrammingModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    switch (cmd.code()) {
    case FrCommand::ReadTableCell:
        return readTableCell(cmd);
    case FrCommand::WriteTableCell:
        return writeTableCell(cmd);
    default:
        return FscBaseModeExecutor::execModeCmd(cmd);
    }
}

bool FscProgrammingModeExecutor::isModeCmd(quint8 code) const
{
    // Keep these codes in step with the cases of execModeCmd.
    return code == FrCommand::ReadTableCell || code == FrCommand::WriteTableCell
           || isCommonCmd(code);
}

bool FscProgrammingModeExecutor::readTableCell(core::FrCmd &cmd)
{
    const Cell cell = cellOf(cmd);
    core::FrCmd::Result error = 0;
    const QSharedPointer<core::ZunderSettingsTable> table = tableOf(cell, error);
    if (!table)
        return answer(cmd, error);
    QVariant value;
    // The address has already passed isValidCell, so this covers a value that still cannot be
    // read.
    if (!table->readValue(cell.row, cell.field, value))
        return answer(cmd, FrResult::WrongRow);
    return answer(cmd, 0, {{QStringLiteral("val"), value}});
}

bool FscProgrammingModeExecutor::writeTableCell(core::FrCmd &cmd)
{
    const Cell cell = cellOf(cmd);
    core::FrCmd::Result error = 0;
    const QSharedPointer<core::ZunderSettingsTable> table = tableOf(cell, error);
    if (!table)
        return answer(cmd, error);
    if (!table->setValue(cell.row, cell.field, cmd.data().value(QStringLiteral("val"))))
        return answer(cmd, FrResult::WrongRow);
    // setValue alone does not finish the command. A failed save gets the same WrongRow as a
    // refused value, so only the log tells the two apart.
    if (!table->save()) {
        qWarning() << "Table" << cell.table << "cannot be saved";
        return answer(cmd, FrResult::WrongRow);
    }
    return answer(cmd, 0);
}
