#pragma once

#include "widgets/programming/programminglistmodel.h"

#include "taxpapers/checkdiscount.h"

// The fiscal core's discounts and surcharges: kind and name.
class DiscountsModel : public ProgrammingListModel<fiscal::CheckDiscount>
{
    Q_OBJECT
public:
    enum Column { KindColumn, NameColumn, ColumnCount };

    explicit DiscountsModel(QObject *parent = nullptr);

protected:
    bool fetchList() override;
    bool storeList() override;
    // The display role names the kind, the edit role gives it as a bool (true: discount).
    QVariant cellData(int row, int column, int role) const override;
    bool setCellData(int row, int column, const QVariant &value) override;
    QString columnTitle(int column) const override;
};
