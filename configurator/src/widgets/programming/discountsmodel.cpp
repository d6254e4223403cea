/*
 * Shows each discount record as a kind and a name, and hands the whole list to and from the
 * fiscal-core client when the base class loads or saves.
 */
#include "widgets/programming/discountsmodel.h"

#include "zunderclient/zunderexternalapi.h"

DiscountsModel::DiscountsModel(QObject *parent)
    : ProgrammingListModel(ColumnCount, parent)
{ }

bool DiscountsModel::fetchList()
{
    return api()->getDiscounts(m_list);
}

bool DiscountsModel::storeList()
{
    return api()->setDiscounts(m_list);
}

QVariant DiscountsModel::cellData(int row, int column, int role) const
{
    const fiscal::CheckDiscount &discount = m_list.at(row);
    switch (column) {
    case KindColumn:
        // The edit role stays a bool because Qt's default delegate picks the editor by the value's
        // type, here a choice of true or false.
        if (role == Qt::DisplayRole)
            return discount.isDiscount() ? tr("СКИДКА") : tr("НАЦЕНКА");
        return discount.isDiscount();
    case NameColumn:
        return discount.name();
    }
    return QVariant();
}

bool DiscountsModel::setCellData(int row, int column, const QVariant &value)
{
    fiscal::CheckDiscount &discount = m_list[row];
    switch (column) {
    case KindColumn:
        // Expects that bool: toBool() turns text other than "0", "false" or an empty string into
        // true, even "НАЦЕНКА".
        discount.setIsDiscount(value.toBool());
        return true;
    case NameColumn:
        discount.setName(value.toString());
        return true;
    }
    return false;
}

QString DiscountsModel::columnTitle(int column) const
{
    switch (column) {
    case KindColumn:
        return tr("Скидка/Наценка");
    case NameColumn:
        return tr("Наименование");
    }
    return QString();
}
