#include "widgets/programming/programmingeditorwidget.h"

#include "frcfgroot.h"
#include "ui/requestfailuretext.h"
#include "ui/typededits.h"
#include "widgets/programming/programmingdatamodel.h"

#include "zunderclient/zunderexternalapi.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

ProgrammingEditorWidget::ProgrammingEditorWidget(QWidget *parent)
    : QWidget(parent)
{ }

void ProgrammingEditorWidget::attach(ProgrammingDataModel *model, QTableView *view,
                                     QLabel *markerIcon, QLabel *markerText,
                                     const QString &listName)
{
    m_model = model;
    m_view = view;
    m_markerIcon = markerIcon;
    m_markerText = markerText;
    // The form has only a placeholder for it.
    markerText->setText(tr("Изменения не записаны: нажмите \"Записать\""));
    m_listName = listName;
    auto *edits = new TypedEdits(listName, this);
    edits->watch([this] {
        commitOpenEdit();
        return hasUnsavedEdits();
    });
    view->setModel(model);
    // The form allows every trigger; a table edited in place wants only the deliberate ones.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                          | QAbstractItemView::EditKeyPressed);
    // Until the first load only the titles are there to fit; the default widths cut them.
    view->resizeColumnsToContents();
    onDataChanged();
    connect(model, &ProgrammingDataModel::dataChanged, this,
            &ProgrammingEditorWidget::onDataChanged);
}

ProgrammingDataModel *ProgrammingEditorWidget::model() const
{
    return m_model;
}

bool ProgrammingEditorWidget::hasUnsavedEdits() const
{
    return m_model && m_model->isModified();
}

void ProgrammingEditorWidget::commitOpenEdit()
{
    // Leaving the current cell commits its editor, whatever has the focus.
    m_view->setCurrentIndex(QModelIndex());
}

bool ProgrammingEditorWidget::load()
{
    m_errorString.clear();
    const bool loaded = m_model->reload();
    m_view->resizeColumnsToContents();
    if (!loaded) {
        return fail(tr("%1 не загружен: таблица очищена, чтобы в ней не остались прежние данные.")
                                    .arg(m_listName)
                            + alsoNotLoaded(),
                    tr("Обновить"));
    }
    return true;
}

bool ProgrammingEditorWidget::save()
{
    m_errorString.clear();
    if (!m_model->isLoaded()) {
        return fail(tr("%1 ещё не загружен из фискального ядра, поэтому ничего не записано. "
                       "Нажмите \"Обновить\", внесите изменения и нажмите \"Записать\".")
                            .arg(m_listName)
                    + alsoNotSaved());
    }
    if (!m_model->save()) {
        return fail(tr("%1 не записан: изменения остались в таблице.").arg(m_listName)
                            + alsoNotSaved(),
                    tr("Записать"));
    }
    return true;
}

bool ProgrammingEditorWidget::fail(const QString &text)
{
    m_errorString = text;
    return false;
}

bool ProgrammingEditorWidget::fail(const QString &what, const QString &button)
{
    return fail(RequestFailureText::forRequest(what, *m_model->api(), button));
}

void ProgrammingEditorWidget::onDataChanged()
{
    const bool modified = hasUnsavedEdits();
    m_markerIcon->setVisible(modified);
    m_markerText->setVisible(modified);
    // An edit may make a cell longer than its column ("НДС 18%" to "НДС не облагается"):
    // the column widens, as the load would have made it, and no text is elided.
    // QTableView keeps sizeHintForColumn to itself; its base class shows it.
    const QAbstractItemView *view = m_view;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (m_view->columnWidth(column) < view->sizeHintForColumn(column))
            m_view->resizeColumnToContents(column);
    }
}
