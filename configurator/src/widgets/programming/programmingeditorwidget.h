#pragma once

#include <QPointer>
#include <QWidget>

class ProgrammingDataModel;
class QLabel;
class QTableView;

// An editor tab of the programming page: one programming table in a view, with a marker
// that shows while it holds edits not written. The page loads and writes the shown tab.
class ProgrammingEditorWidget : public QWidget
{
    Q_OBJECT
public:
    // Fetches the table from the fiscal core; false when something was not loaded, and
    // errorString() then tells the user what and why. A table that was not loaded is shown
    // empty and is not written.
    virtual bool load();
    // Writes the table to the fiscal core; false when something was not written, and
    // errorString() then tells the user what and why.
    virtual bool save();
    QString errorString() const { return m_errorString; }
    // The table holds edits not written, and the marker shows.
    bool hasUnsavedEdits() const;
    // A value still being typed into a cell goes into the table, as leaving the cell
    // would put it there; the view then has no current cell.
    void commitOpenEdit();
    // As in "Список кассиров".
    QString listName() const { return m_listName; }

public Q_SLOTS:
    // The marker follows the table's modified flag.
    void onDataChanged();

protected:
    explicit ProgrammingEditorWidget(QWidget *parent);

    // After the form is set up. listName names the table in messages, as in
    // "Список кассиров".
    void attach(ProgrammingDataModel *model, QTableView *view, QLabel *markerIcon,
                QLabel *markerText, const QString &listName);
    ProgrammingDataModel *model() const;
    QTableView *view() const { return m_view; }
    // Returns false, for load() and save().
    bool fail(const QString &text);
    // For a request of the table's fiscal-core client that failed: what failed, why and the
    // button that tries again.
    bool fail(const QString &what, const QString &button);
    // What else the tab leaves as it was when its list is not loaded or not written: a
    // sentence that follows the list's, or empty.
    virtual QString alsoNotLoaded() const { return QString(); }
    virtual QString alsoNotSaved() const { return QString(); }

private:
    QPointer<ProgrammingDataModel> m_model;
    QTableView *m_view = nullptr;
    QLabel *m_markerIcon = nullptr;
    QLabel *m_markerText = nullptr;
    QString m_listName;
    QString m_errorString;
};
