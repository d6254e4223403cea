/*
 * Collects one product from three inputs. Confirming closes the dialog only when the name check
 * passes; the caller then reads product() from the widgets, so the dialog must still exist at that
 * point.
 */
#include "widgets/cash/productadddialog.h"
#include "ui_productadddialog.h"

#include "frcfgroot.h"
#include "settings/productitem.h"
#include "ui/uiprompts.h"

namespace {
constexpr unsigned PriceScale = 100;
} // namespace

ProductAddDialog::ProductAddDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProductAddDialog)
{
    ui->setupUi(this);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &QDialog::reject);
}

ProductAddDialog::~ProductAddDialog()
{
    delete ui;
}

ProductItem ProductAddDialog::product() const
{
    ProductItem item;
    item.setName(ui->leName->text());
    item.setPrice(qtkit::FixNumber(PriceScale, ui->dbPrice->value()));
    item.setUnit(ui->leEdinica->text());
    return item;
}

// setupUi connects this slot by its name, so renaming it or the button breaks the link.
void ProductAddDialog::on_pushButton_clicked()
{
    if (ui->leName->text().isEmpty()) {
        FrCfgRoot::instance()->prompts().warning(this, QStringLiteral("Внимание"),
                                                 QStringLiteral("Введине наименование товара"));
        // Returning without accept() keeps the dialog open with its input.
        return;
    }
    accept();
}
