/*
 * Runs the load, edit and save cycle of a programming table, while a subclass supplies the list
 * and its cells. A successful fetch opens the way to save() through m_loaded. An accepted edit
 * raises m_modified, and a successful fetch or write drops it.
 */
#include "widgets/programming/programmingdatamodel.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"

#include <QDebug>

ProgrammingDataModel::ProgrammingDataModel(int columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columnCount(columns)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{ }

bool ProgrammingDataModel::reload()
{
    return fetch(true);
}

bool ProgrammingDataModel::readBack()
{
    return fetch(false);
}

// reload() and readBack() differ only in forgetOnFailure: with false, a failed fetch leaves both
// flags as they were.
bool ProgrammingDataModel::fetch(bool forgetOnFailure)
{
    // The reset opens before fetchList() because the new list may have another number of rows.
    beginResetModel();
    const bool fetched = fetchList();
    if (fetched) {
        m_modified = false;
        m_loaded = true;
    } else if (forgetOnFailure) {
        // What the table held may no longer be what the fiscal core holds.
        clearList();
        m_modified = false;
        // With this flag down save() refuses, so the emptied table cannot be written over the
        // fiscal core's list.
        m_loaded = false;
    }
    endResetModel();
    // Sent after the reset has ended, and on failure too, so that the tab's marker and column
    // widths follow the final rows and flags.
    Q_EMIT dataChanged();
    return fetched;
}

bool ProgrammingDataModel::save()
{
    if (!m_loaded) {
        qWarning().noquote() << metaObject()->className()
                             << "sends nothing: no list has come from the fiscal core yet";
        return false;
    }
    beginResetModel();
    const bool stored = storeList();
    if (stored)
        m_modified = false;
    endResetModel();
    Q_EMIT dataChanged();
    return stored;
}

int ProgrammingDataModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : itemCount();
}

int ProgrammingDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

bool ProgrammingDataModel::isCell(const QModelIndex &index) const
{
    // The bounds are checked besides isValid() because an index kept from before a reset may point
    // past the end of a shorter list.
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < itemCount()
           && index.column() >= 0 && index.column() < columnCount();
}

QVariant ProgrammingDataModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return cellData(index.row(), index.column(), role);
}

bool ProgrammingDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isCell(index))
        return false;
    // The reset has to open before the change, when it is not yet known whether the value will be
    // accepted, so a refused one resets the views too.
    beginResetModel();
    const bool accepted = setCellData(index.row(), index.column(), value);
    endResetModel();
    if (!accepted) {
        qWarning().noquote() << metaObject()->className() << "refused the value of row"
                             << index.row() + 1 << "column" << index.column() + 1;
        return false;
    }
    m_modified = true;
    Q_EMIT dataChanged();
    return true;
}

QVariant ProgrammingDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < columnCount()) {
        return columnTitle(section);
    }
    // Row titles come from Qt's default, section + 1, so the first row reads 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ProgrammingDataModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
