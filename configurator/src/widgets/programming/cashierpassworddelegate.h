#pragma once

#include <QStyledItemDelegate>

// Edits a cashier's password without showing it: the editor masks what is typed and
// takes eight digits at most, the most a mode entry carries. An editor left empty
// changes nothing.
class CashierPasswordDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};
