#pragma once

#include <QByteArray>

namespace fiscal {

// The public rules for taxpayer numbers (INN) and register registration numbers.
// An INN has 10 digits (an organisation) or 12 (a person) whose last one or two are check
// digits. A registration number has 16 digits: the register's 10-digit ordinal number and a
// 6-digit check number, the CRC16-CCITT (polynomial 0x1021, start 0xFFFF) of the ordinal,
// the user's INN padded to 12 digits and the register's serial number padded to 20 digits,
// written in decimal.
class RegNumberValidator
{
public:
    static bool checkInn(const QByteArray &inn);
    static bool check(const QByteArray &regNumber, qint64 serial, const QByteArray &inn);
    // Empty when the ordinal is not 1 to 10 digits, the serial is negative or the INN fails.
    static QByteArray create(const QByteArray &ordinal, qint64 serial, const QByteArray &inn);
};

} // namespace fiscal
