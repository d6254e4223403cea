/*
 * Moves a password from the cell into a masked line edit and, on commit, back into the model as a
 * number.
 */
#include "widgets/programming/cashierpassworddelegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

QWidget *CashierPasswordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setEchoMode(QLineEdit::Password);
    editor->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{1,8}")), editor));
    return editor;
}

void CashierPasswordDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The edit role is needed here: the display role gives the mask, not the digits.
    static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void CashierPasswordDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const
{
    const auto *lineEdit = static_cast<QLineEdit *>(editor);
    // The validator wants at least one digit, so an emptied editor writes nothing; "0012" is
    // written as 12.
    if (lineEdit->hasAcceptableInput())
        model->setData(index, lineEdit->text().toUInt(), Qt::EditRole);
}
