// The register's device tables: rows, fields, cell types and defaults.
// The defaults make a fresh installation work at once: the TCP port 3333 for
// clients of this computer, a cashier with password 58 (the connection password
// the configurator sends by default), a printer kind that needs no print service
// answer, and sections that tax positions without VAT.

#include "vorncore/tableschema.h"

#include "vorncore/clichetable.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/frdiscountssettingstable.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frmoneytypestable.h"
#include "vorncore/frofdtransportsettings.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtaxestable.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/frwirelesssettingstable.h"

#include <QMap>

namespace core {

namespace {

// The size counts bytes of two decimal digits each, so one byte holds up to 99, two up to 9999 and
// three up to 999999.
TableField bcd(int number, int size, uint value, uint minimum = 0, uint maximum = 0)
{
    return {number, TableCellType::Bcd, size, value, minimum, maximum};
}

// The size counts bytes of a plain unsigned number: 255 fits in one, 65535 in two. A maximum left
// at 0 is no literal upper bound, as fields such as the host baud rate pair it with a default far
// above 0.
TableField binary(int number, int size, uint value, uint minimum = 0, uint maximum = 0)
{
    return {number, TableCellType::Binary, size, value, minimum, maximum};
}

TableField text(int number, int size, const QString &value = QString())
{
    return {number, TableCellType::Text, size, value, 0, 0};
}

// FrCommandCodec sends a cell of this type as it is, without padding, so the default has to have
// the full width by itself.
TableField bytes(int number, int size)
{
    return {number, TableCellType::Bytes, size, QByteArray(size, '\0'), 0, 0};
}

// Rows count from 1 and the list from 0: the first text goes to row 1, the fifth to row 5.
QVector<TableCellDefault> rowsOfText(int field, const QStringList &texts)
{
    QVector<TableCellDefault> cells;
    for (int i = 0; i < texts.size(); ++i)
        cells.append({i + 1, field, texts.at(i)});
    return cells;
}

QMap<int, TableSchema> buildSchemas()
{
    QMap<int, TableSchema> schemas;
    // The key is the schema's own number, and insert replaces an existing entry, so of two tables
    // with the same NUMBER only the later one would remain.
    const auto add = [&schemas](TableSchema schema) { schemas.insert(schema.number, schema); };

    // The port takes 3 BCD bytes because 65535 has five digits and two bytes end at 9999. The five
    // policy fields lie in consecutive columns from FirstMoneyTypePolicy on, so those field
    // numbers must stay free of other uses.
    add({FrTypeAndModes::NUMBER,
         QStringLiteral("typeandmodes.json"),
         1,
         {
                 binary(FrTypeAndModes::CashboxNumber, 1, 1, 1, 99),
                 binary(FrTypeAndModes::FontSize, 1, 1),
                 binary(FrTypeAndModes::LineSpacing, 1, 7),
                 binary(FrTypeAndModes::SpacesOnLeft, 1, 0),
                 binary(FrTypeAndModes::SymbolsPerLine, 1, 48),
                 binary(FrTypeAndModes::EmptyStringsAtEnd, 1, 3),
                 binary(FrTypeAndModes::FirstMoneyTypePolicy, 1, 1, 0, 1),
                 binary(FrTypeAndModes::FirstMoneyTypePolicy + 1, 1, 1, 0, 1),
                 binary(FrTypeAndModes::FirstMoneyTypePolicy + 2, 1, 1, 0, 1),
                 binary(FrTypeAndModes::FirstMoneyTypePolicy + 3, 1, 1, 0, 1),
                 binary(FrTypeAndModes::FirstMoneyTypePolicy + 4, 1, 1, 0, 1),
                 bytes(FrTypeAndModes::MacAddress, 6),
                 binary(FrTypeAndModes::IpAddress, 4, 0),
                 binary(FrTypeAndModes::NetMask, 4, 0),
                 binary(FrTypeAndModes::Gateway, 4, 0),
                 bcd(FrTypeAndModes::TcpPort, 3, 3333, 1, 65535),
                 binary(FrTypeAndModes::TcpFromNetwork, 1, 0, 0, 1),
                 binary(FrTypeAndModes::DhcpUsed, 1, 1, 0, 1),
                 text(FrTypeAndModes::NetInterface, 16, QStringLiteral("eth0")),
         },
         {}});

    add({FrPasswords::NUMBER,
         QStringLiteral("passwords.json"),
         30,
         {
                 bcd(FrPasswords::Password, 4, 0),
                 text(FrPasswords::Name, 64),
                 text(FrPasswords::Inn, 12),
         },
         {
                 {1, FrPasswords::Password, 58u},
                 {1, FrPasswords::Name, QStringLiteral("Кассир")},
         }});

    add({FrDiscountsSettingsTable::NUMBER,
         QStringLiteral("discountsettings.json"),
         1,
         {
                 binary(FrDiscountsSettingsTable::CheckDiscountsAllowed, 1, 1, 0, 1),
                 binary(FrDiscountsSettingsTable::PositionDiscountsAllowed, 1, 1, 0, 1),
         },
         {}});

    add({ClicheTable::NUMBER,
         QStringLiteral("cliche.json"),
         10,
         {text(ClicheTable::Line, 64)},
         {}});

    // Tax 6 is the row of the tax table below that is named as being without VAT. The link is by
    // row number alone, so moving the tax rows would change how sections tax.
    add({FrSectionsTable::NUMBER,
         QStringLiteral("sections.json"),
         16,
         {
                 text(FrSectionsTable::Name, 64),
                 binary(FrSectionsTable::Tax, 1, 6),
         },
         {}});

    // The host baud rate needs more than two bytes, since 115200 is above 65535.
    add({FrDevicesSettingsTable::NUMBER,
         QStringLiteral("devices.json"),
         1,
         {
                 binary(FrDevicesSettingsTable::HostConnectionType, 1, 0, 0, 1),
                 binary(FrDevicesSettingsTable::HostConnectionBaudrate, 4, 115200, 1),
                 binary(FrDevicesSettingsTable::PrinterType, 1, 10),
                 text(FrDevicesSettingsTable::PrinterPort, 32, QStringLiteral("png")),
                 binary(FrDevicesSettingsTable::PrinterBaudrate, 4, 9600),
                 text(FrDevicesSettingsTable::PrinterModel, 32),
         },
         {}});

    // The row count comes from the constant and the names from the list, so a change to the number
    // of money types has to touch both.
    add({FrMoneyTypesTable::NUMBER,
         QStringLiteral("moneytypes.json"),
         FrTypeAndModes::MONEY_TYPES,
         {text(FrMoneyTypesTable::Name, 32)},
         rowsOfText(FrMoneyTypesTable::Name,
                    {QStringLiteral("НАЛИЧНЫМИ"), QStringLiteral("ЭЛЕКТРОННЫМИ"),
                     QStringLiteral("ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА"), QStringLiteral("ПОСЛЕДУЮЩАЯ ОПЛАТА"),
                     QStringLiteral("ИНАЯ ФОРМА ОПЛАТЫ")})});

    QVector<TableCellDefault> taxes = rowsOfText(
            FrTaxesTable::Name,
            {QStringLiteral("НДС 18%"), QStringLiteral("НДС 10%"), QStringLiteral("НДС 18/118"),
             QStringLiteral("НДС 10/110"), QStringLiteral("НДС 0%"), QStringLiteral("БЕЗ НДС")});
    // In hundredths of a percent: 1800 is 18%. Rows 1 and 3 share a rate, as do 2 and 4, and 5 and
    // 6, so only the row tells such taxes apart.
    const uint rates[] = {1800, 1000, 1800, 1000, 0, 0};
    // Row 1 reads rates[0] and row 6 reads rates[5]; the bound has to match the array, the names
    // and the table's row count.
    for (int row = 1; row <= 6; ++row)
        taxes.append({row, FrTaxesTable::Rate, rates[row - 1]});
    add({FrTaxesTable::NUMBER,
         QStringLiteral("taxes.json"),
         6,
         {
                 text(FrTaxesTable::Name, 32),
                 bcd(FrTaxesTable::Rate, 2, 0),
         },
         taxes});

    // A row is a discount by default, hence the explicit 0 for the surcharge in row 2. The flag is
    // the reverse of the discount commands' byte, where 0 means a discount.
    add({FrDiscountsTable::NUMBER,
         QStringLiteral("discounts.json"),
         10,
         {
                 text(FrDiscountsTable::Name, 64),
                 binary(FrDiscountsTable::IsDiscount, 1, 1, 0, 1),
                 binary(FrDiscountsTable::Percent, 1, 1, 0, 1),
                 bcd(FrDiscountsTable::Value, 5, 0),
         },
         {
                 {1, FrDiscountsTable::Name, QStringLiteral("СКИДКА")},
                 {2, FrDiscountsTable::Name, QStringLiteral("НАДБАВКА")},
                 {2, FrDiscountsTable::IsDiscount, 0u},
         }});

    add({FrWirelessSettingsTable::NUMBER,
         QStringLiteral("wireless.json"),
         3,
         {text(FrWirelessSettingsTable::Value, 64)},
         {}});

    add({FrOfdTransportSettings::NUMBER,
         QStringLiteral("ofdtransport.json"),
         1,
         {
                 text(FrOfdTransportSettings::ServerAddress, 64),
                 bcd(FrOfdTransportSettings::ServerPort, 3, 0, 0, 65535),
                 binary(FrOfdTransportSettings::PollInterval, 2, 60),
         },
         {}});

    return schemas;
}

// Built once, on the first call, even if several threads come at the same time, as the language
// promises for local statics. The map is const from then on, so pointers into it stay valid until
// the program ends.
const QMap<int, TableSchema> &schemas()
{
    static const QMap<int, TableSchema> all = buildSchemas();
    return all;
}

} // namespace

// Null means there is no such table, and callers have to test for it, as the number can come
// straight from a client's command. The schema stays the map's own and is not the caller's to
// delete.
const TableSchema *TableSchema::byNumber(int table)
{
    const auto found = schemas().constFind(table);
    return found == schemas().constEnd() ? nullptr : &found.value();
}

} // namespace core
