#pragma once

#include <QDialog>

class ProductItem;

namespace Ui {
class ProductAddDialog;
}

// Enters one new product of the product list: its name, price and unit.
class ProductAddDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProductAddDialog(QWidget *parent = nullptr);
    ~ProductAddDialog() override;

    // The product as entered.
    ProductItem product() const;

private Q_SLOTS:
    // Accepts any name but an empty one.
    void on_pushButton_clicked();

private:
    Ui::ProductAddDialog *ui;
};
