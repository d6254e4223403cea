/*
 * Edits a rate cell with a combo box filled by taxratecombo. The view has createEditor() build it,
 * setEditorData() select the cell's rate and setModelData() write the choice back; the casts rely
 * on the editor being that combo.
 */
#include "widgets/programming/taxratedelegate.h"

#include "widgets/programming/taxratecombo.h"

#include <QComboBox>

QWidget *TaxRateDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    taxratecombo::fill(editor);
    return editor;
}

void TaxRateDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A rate without a name leaves no choice, so closing the editor untouched does not overwrite
    // it.
    taxratecombo::show(static_cast<QComboBox *>(editor), index.data(Qt::EditRole).toUInt());
}

void TaxRateDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    // Without a choice the section keeps its rate.
    if (const uint rate = taxratecombo::shown(static_cast<QComboBox *>(editor)))
        model->setData(index, rate, Qt::EditRole);
}

void TaxRateDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    QRect room = option.rect;
    // Grows the cell's rectangle from its top left corner and never shrinks it.
    room.setSize(room.size().expandedTo(editor->sizeHint()));
    room.setWidth(qMax(room.width(), taxratecombo::wholeWidth(static_cast<QComboBox *>(editor))));
    editor->setGeometry(room);
}
