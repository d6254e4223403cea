#pragma once

#include "qtkit/fixnumber.h"

#include <QByteArray>

// The answer to the shift totals request (0x58): "U", result 0, then the sales and the
// purchases of the shift in hundredths, seven bytes of packed BCD each.
class FrCycleMoneyAnswer
{
public:
    explicit FrCycleMoneyAnswer(const QByteArray &answer);

    // False for an answer of another form, a bare result among them; the totals are then
    // zero.
    bool isValid() const { return m_valid; }
    qtkit::FixNumber sales() const { return m_sales; }
    qtkit::FixNumber purchases() const { return m_purchases; }

private:
    bool m_valid = false;
    qtkit::FixNumber m_sales {100};
    qtkit::FixNumber m_purchases {100};
};
