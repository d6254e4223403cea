/*
 * Sets up the discounts tab over a DiscountsModel and adds a step to saving: after a successful
 * write the list is fetched again.
 */
#include "widgets/programming/discountaddeditorwidget.h"
#include "ui_discountaddeditorwidget.h"

#include "widgets/programming/discountsmodel.h"

DiscountAddEditorWidget::DiscountAddEditorWidget(QWidget *parent)
    : ProgrammingEditorWidget(parent)
    , ui(new Ui::DiscountAddEditorWidget)
{
    auto *model = new DiscountsModel(this);
    ui->setupUi(this);
    attach(model, ui->tvDiscounts, ui->lvEditDescriptionIcon, ui->lvEditDescription,
           tr("Список скидок и наценок"));
}

DiscountAddEditorWidget::~DiscountAddEditorWidget()
{
    delete ui;
}

bool DiscountAddEditorWidget::save()
{
    if (!ProgrammingEditorWidget::save())
        return false;
    // The result does not matter here: the write succeeded, and a failed readBack() keeps the
    // rows.
    model()->readBack();
    return true;
}
