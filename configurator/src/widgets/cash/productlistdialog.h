#pragma once

#include <QDialog>

class FrCfgSettings;
class ProductItem;
class QStandardItemModel;

namespace Ui {
class ProductListDialog;
}

// The product list of the cash page: shows the stored products, adds and removes them and
// returns the one chosen. Keeps no copy of the list: every step reads the settings again,
// and every change is stored at once; a change that cannot be stored is told to the user.
class ProductListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProductListDialog(QWidget *parent = nullptr);
    ~ProductListDialog() override;

    // Refills the table from the stored list.
    void reload();
    // The stored product of the selected row; an empty product without a selection or
    // when the row is no longer stored.
    ProductItem selectedProduct() const;

private Q_SLOTS:
    void on_pbAdd_clicked();
    void on_pbSelect_clicked();
    void on_pbRemove_clicked();

private:
    void store(FrCfgSettings &settings, const QList<ProductItem> &items);
    // The selected row; -1 without a selection.
    int selectedRow() const;

    Ui::ProductListDialog *ui;
    QStandardItemModel *m_model;
};
