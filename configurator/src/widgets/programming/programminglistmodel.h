#pragma once

#include "widgets/programming/programmingdatamodel.h"

#include <QList>

// A programming table over a list of the fiscal core's records, one row a record, in the
// fiscal core's order. Record fields the table does not show travel back unchanged.
template<typename Item>
class ProgrammingListModel : public ProgrammingDataModel
{
public:
    QList<Item> list() const { return m_list; }
    // Replaces the table; the modified flag keeps its value.
    void setList(const QList<Item> &list)
    {
        beginResetModel();
        m_list = list;
        endResetModel();
        Q_EMIT dataChanged();
    }

protected:
    using ProgrammingDataModel::ProgrammingDataModel;

    int itemCount() const override { return m_list.size(); }
    void clearList() override { m_list.clear(); }

    QList<Item> m_list;
};
