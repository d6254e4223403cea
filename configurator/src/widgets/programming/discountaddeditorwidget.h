#pragma once

#include "widgets/programming/programmingeditorwidget.h"

namespace Ui {
class DiscountAddEditorWidget;
}

// The discounts tab: the fiscal core's discounts and surcharges.
class DiscountAddEditorWidget : public ProgrammingEditorWidget
{
    Q_OBJECT
public:
    explicit DiscountAddEditorWidget(QWidget *parent = nullptr);
    ~DiscountAddEditorWidget() override;

    // A written list is read back at once, so that the table shows what the fiscal core
    // keeps.
    bool save() override;

private:
    Ui::DiscountAddEditorWidget *ui;
};
