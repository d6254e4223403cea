#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

class QMutex;

namespace core {

struct TableSchema;

// Base of the register's settings tables. An object holds a copy of the table's
// cells; the table's file under the tables folder is the truth shared by every
// thread. A new object already holds the stored content.
//
// Executors make tables for every command: a file that has not changed since it was read
// last is not read again.
//
// save() writes only the cells this object changed, on top of what the file holds
// at that moment, under the table's own lock: two objects of one table saved from
// different threads never undo each other's changes.
class ZunderSettingsTable
{
public:
    virtual ~ZunderSettingsTable();

    // The folder of the table files; set once at start.
    static void setTablesPath(const QString &path);
    static QString tablesPath();

    int tableNumber() const;
    int rowCount() const;
    QString filePath() const;

    // Reads the file; a missing file gives the defaults. False when the file
    // cannot be read (the object then keeps what it held).
    bool load();
    // Writes the changed cells; false when the file cannot be written (the
    // changes stay in the object).
    bool save();

    virtual bool isValidCell(int row, int field) const;
    virtual bool readValue(int row, int field, QVariant &value) const;
    virtual bool setValue(int row, int field, const QVariant &value);
    // The cell's value, or an invalid variant when there is no such cell.
    QVariant getValue(int row, int field) const;

protected:
    explicit ZunderSettingsTable(int number);

    uint number(int row, int field) const;
    QString text(int row, int field) const;
    // Like setValue, but a text too long for its cell is cut to fit.
    bool setValueCutting(int row, int field, const QVariant &value);
    // Puts every cell of the row to its field's default, leaving out the defaults of
    // particular rows (such as the first cashier of a fresh installation).
    void clearRow(int row);

    // Called after a save; changed tells whether the stored content changed.
    virtual void contentSaved(bool changed);

private:
    using Cells = QHash<quint32, QVariant>;

    struct StoredCells;

    static quint32 key(int row, int field);
    static QMutex &fileLock(int table);
    // The last content read of the table, under its file lock.
    static StoredCells &storedCells(int table);
    Cells defaultCells() const;
    bool readStored(Cells &cells) const;
    bool readFile(const QString &path, Cells &cells) const;
    bool writeStored(const Cells &cells) const;
    bool storeNormalized(int row, int field, const QVariant &value, bool cutText);
    void storeCell(int row, int field, const QVariant &value);

    const TableSchema *m_schema;
    Cells m_cells;
    QSet<quint32> m_changed;
};

} // namespace core
