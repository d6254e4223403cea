#pragma once

#include "widgets/programming/programminglistmodel.h"

#include "zunderclient/cashier.h"

// The fiscal core's cashiers: INN, password and name with position. Their passwords are
// those the register's modes are entered with.
class CashiersModel : public ProgrammingListModel<core::Cashier>
{
    Q_OBJECT
public:
    enum Column { InnColumn, PasswordColumn, NameColumn, ColumnCount };
    // A mode entry carries the password as eight decimal digits.
    static constexpr uint MAX_PASSWORD = 99999999;

    explicit CashiersModel(QObject *parent = nullptr);

protected:
    bool fetchList() override;
    bool storeList() override;
    // The display role shows a password masked; the edit role gives it as a number.
    QVariant cellData(int row, int column, int role) const override;
    // A password is taken only as a whole number from 0 to MAX_PASSWORD.
    bool setCellData(int row, int column, const QVariant &value) override;
    QString columnTitle(int column) const override;
};
