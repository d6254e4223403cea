#pragma once

#include "vorncore/zundersettingstable.h"

#include "taxpapers/moneytype.h"

namespace core {

// Device type and modes (table 2): printing of text lines, the cashbox number,
// which money types are accepted and, in row 1, the register's network settings.
class FrTypeAndModes : public ZunderSettingsTable
{
public:
    static constexpr int NUMBER = 2;
    enum Field {
        CashboxNumber = 1,
        FontSize = 2,
        LineSpacing = 3,
        SpacesOnLeft = 4,
        SymbolsPerLine = 5,
        EmptyStringsAtEnd = 6,
        // Fields 11 to 15: whether money types 1 to 5 are accepted (1) or not (0).
        FirstMoneyTypePolicy = 11,
        MacAddress = 87,
        IpAddress = 88,
        NetMask = 89,
        Gateway = 90,
        TcpPort = 91,
        // 0: TCP clients of this computer only; 1: clients from the network as well.
        TcpFromNetwork = 92,
        DhcpUsed = 107,
        NetInterface = 111,
    };
    static constexpr int MONEY_TYPES = 5;

    FrTypeAndModes();

    // Reads the table again.
    bool refresh();

    uchar cashboxNumber() const;
    uchar fontSize() const;
    uchar lineSpacing() const;
    uchar spacesOnLeft() const;
    uchar symbolsPerLine() const;
    bool setSymbolsPerLine(uchar symbols);
    uchar emptyStringsAtEnd() const;
    bool setEmptyStringsAtEnd(uchar count);
    // Non-zero when the money type is accepted; 0 for an unknown type.
    uchar moneyTypePolicy(fiscal::MoneyType moneyType) const;
    quint16 tcpPort() const;
    bool tcpFromNetwork() const;
};

} // namespace core
