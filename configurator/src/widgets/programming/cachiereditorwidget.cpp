/*
 * Puts a CashiersModel behind the form's table and a masking delegate on its password column. The
 * base class does the loading and saving.
 */
#include "widgets/programming/cachiereditorwidget.h"
#include "ui_cachiereditorwidget.h"

#include "widgets/programming/cashierpassworddelegate.h"
#include "widgets/programming/cashiersmodel.h"

CachierEditorWidget::CachierEditorWidget(QWidget *parent)
    : ProgrammingEditorWidget(parent)
    , ui(new Ui::CachierEditorWidget)
{
    auto *model = new CashiersModel(this);
    ui->setupUi(this);
    ui->tvCashmanList->setItemDelegateForColumn(CashiersModel::PasswordColumn,
                                                new CashierPasswordDelegate(this));
    // Must follow setupUi(), which creates the view and the marker labels passed here.
    attach(model, ui->tvCashmanList, ui->lvEditDescriptionIcon, ui->lvEditDescription,
           tr("Список кассиров"));
}

CachierEditorWidget::~CachierEditorWidget()
{
    delete ui;
}
