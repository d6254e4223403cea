/*
 * Directs the page's refresh and write buttons to the editor of the tab in front. The request runs
 * while the wait widget is up, and a failure is reported from the editor's errorString().
 */
#include "widgets/programming/programmingmodetabswidget.h"
#include "ui_programmingmodetabswidget.h"

#include "frcfgroot.h"
#include "ui/typededits.h"
#include "ui/uiprompts.h"
#include "widgets/programming/programmingeditorwidget.h"

ProgrammingModeTabsWidget::ProgrammingModeTabsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProgrammingModeTabsWidget)
{
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);
}

ProgrammingModeTabsWidget::~ProgrammingModeTabsWidget()
{
    delete ui;
}

ProgrammingEditorWidget *ProgrammingModeTabsWidget::shownEditor() const
{
    // These indexes must match the tab order in the form; for another index both buttons do
    // nothing.
    switch (ui->tabWidget->currentIndex()) {
    case 0:
        return ui->wgtCashmanEditor;
    case 1:
        return ui->wgtSectionsEditor;
    case 2:
        return ui->wgtDiscountAddEditor;
    }
    return nullptr;
}

void ProgrammingModeTabsWidget::on_pbRefresh_clicked()
{
    ProgrammingEditorWidget *editor = shownEditor();
    if (!editor)
        return;
    // Asked before load(), which replaces the edited rows or, when it fails, empties the table.
    if (!TypedEdits::mayReload(editor, this))
        return;
    FrCfgRoot *root = RootSingleton<FrCfgRoot>::instance();
    root->showWaitWidget(tr("Setting fr to programming mode"));
    const bool loaded = editor->load();
    root->closeWaitWidget();
    if (!loaded)
        root->prompts().warning(this, tr("Внимание"), editor->errorString());
}

void ProgrammingModeTabsWidget::on_pbSend_clicked()
{
    FrCfgRoot *root = RootSingleton<FrCfgRoot>::instance();
    root->showWaitWidget(tr("Setting fr to programming mode"));
    ProgrammingEditorWidget *editor = shownEditor();
    // Having no editor counts as saved, so the warning below does not reach a null pointer.
    const bool saved = !editor || editor->save();
    root->closeWaitWidget();
    if (!saved)
        root->prompts().warning(this, tr("Внимание"), editor->errorString());
}
