#pragma once

#include <QWidget>

namespace Ui {
class ProgrammingModeTabsWidget;
}
class ProgrammingEditorWidget;

// The programming page: the fiscal core's cashiers, sections with taxes and discounts, one
// tab each. Its two buttons load or write the shown tab alone, over the bus, and say what
// failed; a load over edits not written asks first.
class ProgrammingModeTabsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProgrammingModeTabsWidget(QWidget *parent = nullptr);
    ~ProgrammingModeTabsWidget() override;

private Q_SLOTS:
    void on_pbSend_clicked();
    void on_pbRefresh_clicked();

private:
    // Null when no tab is shown.
    ProgrammingEditorWidget *shownEditor() const;

    Ui::ProgrammingModeTabsWidget *ui;
};
