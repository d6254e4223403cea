/*
 * Gives typed access to row 1 of table 2 through the base class's number, setValue and load. The
 * getters narrow or test the number they read, and the setters pass the base's result back. The
 * table can be read again through refresh.
 */
#include "vorncore/frtypeandmodes.h"

namespace core {

FrTypeAndModes::FrTypeAndModes()
    : ZunderSettingsTable(NUMBER)
{ }

bool FrTypeAndModes::refresh()
{
    return load();
}

uchar FrTypeAndModes::cashboxNumber() const
{
    // The cast keeps the low 8 bits: a stored 256 would come back as 0.
    return uchar(number(1, CashboxNumber));
}

uchar FrTypeAndModes::fontSize() const
{
    return uchar(number(1, FontSize));
}

uchar FrTypeAndModes::lineSpacing() const
{
    return uchar(number(1, LineSpacing));
}

uchar FrTypeAndModes::spacesOnLeft() const
{
    return uchar(number(1, SpacesOnLeft));
}

uchar FrTypeAndModes::symbolsPerLine() const
{
    return uchar(number(1, SymbolsPerLine));
}

bool FrTypeAndModes::setSymbolsPerLine(uchar symbols)
{
    return setValue(1, SymbolsPerLine, uint(symbols));
}

uchar FrTypeAndModes::emptyStringsAtEnd() const
{
    return uchar(number(1, EmptyStringsAtEnd));
}

bool FrTypeAndModes::setEmptyStringsAtEnd(uchar count)
{
    return setValue(1, EmptyStringsAtEnd, uint(count));
}

uchar FrTypeAndModes::moneyTypePolicy(fiscal::MoneyType moneyType) const
{
    // Without the upper bound a known type 6 would read field 16, past the policies.
    if (!fiscal::isKnownMoneyType(moneyType) || moneyType > MONEY_TYPES)
        return 0;
    // Type 3 reads field 11 + 3 - 1 = 13.
    return uchar(number(1, FirstMoneyTypePolicy + int(moneyType) - 1));
}

quint16 FrTypeAndModes::tcpPort() const
{
    return quint16(number(1, TcpPort));
}

bool FrTypeAndModes::tcpFromNetwork() const
{
    return number(1, TcpFromNetwork) != 0;
}

} // namespace core
