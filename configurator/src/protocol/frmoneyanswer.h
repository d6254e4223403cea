#pragma once

#include "qtkit/fixnumber.h"

#include <QByteArray>

// The answer to the cash-in-drawer request (0x4D): "M" and the amount in hundredths, seven
// bytes of packed BCD.
class FrMoneyAnswer
{
public:
    explicit FrMoneyAnswer(const QByteArray &answer);

    // False for an answer of another form; the amount is then zero.
    bool isValid() const { return m_valid; }
    qtkit::FixNumber money() const { return m_money; }

private:
    bool m_valid = false;
    qtkit::FixNumber m_money {100};
};
