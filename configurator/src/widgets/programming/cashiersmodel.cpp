/*
 * Maps the cashier records to table columns and passes the whole list to and from the fiscal-core
 * client. The base class calls these methods as its load, save and edit steps, and checks that a
 * cell exists before its value is asked for or changed, so the row is not checked again here.
 */
#include "widgets/programming/cashiersmodel.h"

#include "zunderclient/zunderexternalapi.h"

namespace {

// Always as long, so that the table does not tell a password's length either.
const QString PASSWORD_MASK(6, QChar(0x2022));

} // namespace

CashiersModel::CashiersModel(QObject *parent)
    : ProgrammingListModel(ColumnCount, parent)
{ }

bool CashiersModel::fetchList()
{
    return api()->getCashiers(m_list);
}

bool CashiersModel::storeList()
{
    return api()->setCashiers(m_list);
}

QVariant CashiersModel::cellData(int row, int column, int role) const
{
    const core::Cashier &cashier = m_list.at(row);
    switch (column) {
    case InnColumn:
        return cashier.inn();
    case PasswordColumn:
        // Only the display role is masked; the password editor is filled from the edit role.
        if (role == Qt::DisplayRole)
            return PASSWORD_MASK;
        return cashier.password();
    case NameColumn:
        return cashier.name();
    }
    return QVariant();
}

bool CashiersModel::setCellData(int row, int column, const QVariant &value)
{
    core::Cashier &cashier = m_list[row];
    switch (column) {
    case InnColumn:
        cashier.setInn(value.toString());
        return true;
    case PasswordColumn: {
        bool isNumber = false;
        // Parsed wider than uint, so that 4294967296 is compared as it stands and refused instead
        // of wrapping to 0.
        const qulonglong password = value.toString().trimmed().toULongLong(&isNumber);
        if (!isNumber || password > MAX_PASSWORD)
            return false;
        // The limit checked above makes this narrowing lossless.
        cashier.setPassword(uint(password));
        return true;
    }
    case NameColumn:
        cashier.setName(value.toString());
        return true;
    }
    return false;
}

QString CashiersModel::columnTitle(int column) const
{
    switch (column) {
    case InnColumn:
        return tr("ИНН Кассира");
    case PasswordColumn:
        return tr("Пароль Кассира");
    case NameColumn:
        return tr("ФИО и должность кассира");
    }
    return QString();
}
