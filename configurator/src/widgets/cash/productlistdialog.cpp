/*
 * Lets the user pick, add and remove products, with the table as a mere view of the stored list.
 * Adding and removing follow one path: read the list from the settings, change that copy, hand it
 * to store(), which writes it and refills the table. Table rows are matched to stored products by
 * position alone, so reload() must keep the stored order.
 */
#include "widgets/cash/productlistdialog.h"
#include "ui_productlistdialog.h"

#include "frcfgroot.h"
#include "settings/frcfgsettings.h"
#include "settings/productitem.h"
#include "ui/uiprompts.h"
#include "widgets/cash/productadddialog.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace {
enum Column { NameColumn, PriceColumn, UnitColumn };
} // namespace

ProductListDialog::ProductListDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProductListDialog)
    , m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    connect(ui->pbCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->tableView->setModel(m_model);
    ui->tableView->verticalHeader()->hide();
    reload();
}

ProductListDialog::~ProductListDialog()
{
    delete ui;
}

void ProductListDialog::reload()
{
    m_model->clear();
    const QList<ProductItem> items = FrCfgSettings().productItems();
    ui->lbNoItems->setVisible(items.isEmpty());
    ui->tableView->setVisible(!items.isEmpty());
    for (const ProductItem &item : items) {
        m_model->appendRow({new QStandardItem(item.name()),
                            new QStandardItem(item.price().toString()),
                            new QStandardItem(item.unit())});
    }
    // clear() removed the labels too. With no products this call also creates the three columns,
    // which must exist before their widths are set.
    m_model->setHorizontalHeaderLabels(
            {QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("Количество")});
    ui->tableView->setColumnWidth(NameColumn, 400);
    ui->tableView->setColumnWidth(PriceColumn, 80);
    ui->tableView->setColumnWidth(UnitColumn, 50);
}

ProductItem ProductListDialog::selectedProduct() const
{
    const int row = selectedRow();
    const QList<ProductItem> items = FrCfgSettings().productItems();
    // The list may have changed since the table was filled, so the row is checked against the list
    // just read.
    return row >= 0 && row < items.size() ? items.at(row) : ProductItem();
}

void ProductListDialog::on_pbAdd_clicked()
{
    ProductAddDialog dialog;
    if (FrCfgRoot::instance()->prompts().dialog(&dialog) != QDialog::Accepted)
        return;
    // The list is read only after the dialog has closed, so that the new product is appended to
    // the current list and not to one read before the user began typing.
    FrCfgSettings settings;
    QList<ProductItem> items = settings.productItems();
    items.append(dialog.product());
    store(settings, items);
}

void ProductListDialog::on_pbSelect_clicked()
{
    if (selectedRow() < 0) {
        FrCfgRoot::instance()->prompts().warning(
                this, QStringLiteral("Внимание"),
                QStringLiteral("Необходимо выбрать продукт из списка"));
        return;
    }
    accept();
}

void ProductListDialog::on_pbRemove_clicked()
{
    const int row = selectedRow();
    FrCfgSettings settings;
    QList<ProductItem> items = settings.productItems();
    // Without a selection row is -1 and nothing is removed. The upper bound matters when the list
    // has become shorter: row 4 is ignored if only 4 items, rows 0 to 3, are left.
    if (row < 0 || row >= items.size())
        return;
    items.removeAt(row);
    store(settings, items);
}

void ProductListDialog::store(FrCfgSettings &settings, const QList<ProductItem> &items)
{
    if (!settings.setProductItems(items)) {
        FrCfgRoot::instance()->prompts().warning(this, QStringLiteral("Внимание"),
                                                 tr("Не удалось сохранить список товаров"));
    }
    // Either way the list shows what the file holds.
    reload();
}

int ProductListDialog::selectedRow() const
{
    // selectedRows() reports only rows selected in all their columns; if there are several, the
    // first one reported counts.
    const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}
