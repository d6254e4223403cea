#pragma once

#include <QWidget>

namespace Ui {
class ProgrammingModeTabsWidget;
}

// The programming page: cashiers, sections with taxes and discounts of the fiscal core.
class ProgrammingModeTabsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProgrammingModeTabsWidget(QWidget *parent = nullptr);
    ~ProgrammingModeTabsWidget() override;

private:
    Ui::ProgrammingModeTabsWidget *ui;
};
