#pragma once

#include <QtGlobal>

namespace fiscal {

// Kind of a payment on a check; 1 to 5 are the kinds a register accepts.
enum MoneyType : quint8 {
    MoneyTypeNone = 0,
    MoneyTypeCash = 1,
    MoneyTypeElectronic = 2,
    MoneyTypePrepaid = 3,
    MoneyTypeCredit = 4,
    MoneyTypeOther = 5,
};

inline bool isKnownMoneyType(quint8 type)
{
    return type >= MoneyTypeCash && type <= MoneyTypeOther;
}

} // namespace fiscal
