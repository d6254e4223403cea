/*
 * Supplies the section columns to ProgrammingListModel: the overrides fetch and store the whole
 * m_list through the API, and translate between a cell and a field of one section. The tax column
 * travels as a number for editing and as rateText() for display.
 */
#include "widgets/programming/sectionsmodel.h"

#include "zunderclient/zunderexternalapi.h"

SectionsModel::SectionsModel(QObject *parent)
    : ProgrammingListModel(ColumnCount, parent)
{ }

QString SectionsModel::rateText(uint rate)
{
    switch (rate) {
    case fiscal::TaxRateVat18:
        return tr("НДС 18%");
    case fiscal::TaxRateVat10:
        return tr("НДС 10%");
    case fiscal::TaxRateVat18118:
        return tr("Сумма НДС чека по расч. ставке 18/118");
    case fiscal::TaxRateVat10110:
        return tr("Сумма НДС чека по расч. ставке 10/110");
    case fiscal::TaxRateVat0:
        return tr("НДС 0%");
    case fiscal::TaxRateNoVat:
        return tr("НДС не облагается");
    }
    // Reached for 0 and for 7 upwards, so a rate out of range is visible in the table.
    return tr("НЕКОРРЕКТНОЕ ЗНАЧЕНИЕ");
}

bool SectionsModel::fetchList()
{
    return api()->getSections(m_list);
}

bool SectionsModel::storeList()
{
    return api()->setSections(m_list);
}

QVariant SectionsModel::cellData(int row, int column, int role) const
{
    const core::Section &section = m_list.at(row);
    switch (column) {
    case TaxColumn:
        if (role == Qt::DisplayRole)
            return rateText(section.tax());
        return int(section.tax());
    case NameColumn:
        return section.name();
    }
    return QVariant();
}

bool SectionsModel::setCellData(int row, int column, const QVariant &value)
{
    core::Section &section = m_list[row];
    switch (column) {
    case TaxColumn:
        // Only the low byte is kept: 257 becomes 1. Text that is no number gives 0, which
        // rateText() shows as an error.
        section.setTax(fiscal::TaxRate(value.toUInt() & 0xFF));
        return true;
    case NameColumn:
        section.setName(value.toString());
        return true;
    }
    return false;
}

QString SectionsModel::columnTitle(int column) const
{
    switch (column) {
    case TaxColumn:
        return tr("Налог");
    case NameColumn:
        return tr("Наименование");
    }
    return QString();
}
