#pragma once

#include <QStyledItemDelegate>

// Edits a section's VAT rate as a choice among the named rates, so that the table cannot
// be given a rate number that has none.
class TaxRateDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    // The cell is as wide as the rate it shows, while the editor offers every rate: it
    // takes the room its longest name needs, over the next column when the cell is narrower.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
