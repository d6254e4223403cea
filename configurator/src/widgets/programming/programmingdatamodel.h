#pragma once

#include <QAbstractTableModel>

namespace core {
class ZunderExternalApi;
}

// The table of one of the fiscal core's programming lists (cashiers, sections, discounts),
// edited in place and written back whole. The fiscal core's list decides the rows: the
// table never adds or removes one.
//
// Every load, save and edit resets the model, so a view loses its current cell after each
// edit. The argument-less dataChanged() follows every such change; the base class's signal
// of that name is never emitted.
class ProgrammingDataModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Fetches the whole list. On failure the table is emptied and counts as never loaded,
    // so that nothing the fiscal core did not give now is shown or written as its list.
    bool reload();
    // Fetches the list again after a write. On failure the table keeps what was written,
    // which the fiscal core took.
    bool readBack();
    // Writes the whole list. Before a list has come from the fiscal core nothing is sent:
    // the empty table would clear what the fiscal core holds. On failure the modified flag
    // stays set, and the edits stay for another attempt.
    bool save();
    // An edit was committed (also one that kept the value) since the last load or save.
    bool isModified() const { return m_modified; }
    // The table holds a list the fiscal core gave or took.
    bool isLoaded() const { return m_loaded; }
    core::ZunderExternalApi *api() const { return m_api; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void dataChanged();

protected:
    ProgrammingDataModel(int columns, QObject *parent);

    virtual int itemCount() const = 0;
    virtual void clearList() = 0;
    // The fiscal-core calls on the whole list.
    virtual bool fetchList() = 0;
    virtual bool storeList() = 0;
    // Display and edit roles of a cell that exists.
    virtual QVariant cellData(int row, int column, int role) const = 0;
    // Changes nothing and returns false when the value does not fit the column.
    virtual bool setCellData(int row, int column, const QVariant &value) = 0;
    virtual QString columnTitle(int column) const = 0;

private:
    bool isCell(const QModelIndex &index) const;
    bool fetch(bool forgetOnFailure);

    const int m_columnCount;
    core::ZunderExternalApi *m_api;
    bool m_modified = false;
    bool m_loaded = false;
};
