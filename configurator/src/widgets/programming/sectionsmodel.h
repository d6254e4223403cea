#pragma once

#include "widgets/programming/programminglistmodel.h"

#include "zunderclient/section.h"

// The fiscal core's sections (departments): VAT rate and name.
class SectionsModel : public ProgrammingListModel<core::Section>
{
    Q_OBJECT
public:
    enum Column { TaxColumn, NameColumn, ColumnCount };
    // Rates 1 to 6 have a name; every other rate is shown as an error.
    static constexpr quint8 RATE_COUNT = 6;

    explicit SectionsModel(QObject *parent = nullptr);

    // What the tables and the tax combos show for a rate.
    static QString rateText(uint rate);

protected:
    bool fetchList() override;
    bool storeList() override;
    // The display role names the rate, the edit role gives its number.
    QVariant cellData(int row, int column, int role) const override;
    bool setCellData(int row, int column, const QVariant &value) override;
    QString columnTitle(int column) const override;
};
