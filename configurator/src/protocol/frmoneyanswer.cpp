/*
 * Decodes the cash-in-drawer answer: exactly 8 bytes, the marker and 7 of BCD, or the object stays
 * invalid with zero money.
 */
#include "protocol/frmoneyanswer.h"

#include "qtkit/bcd.h"

namespace {

constexpr char MoneyMarker = 'M';
constexpr int AmountSize = 7;

} // namespace

FrMoneyAnswer::FrMoneyAnswer(const QByteArray &answer)
{
    if (answer.size() != 1 + AmountSize || answer.at(0) != MoneyMarker)
        return;
    bool ok = false;
    const quint64 value = qtkit::BCD::bcd2int(answer.mid(1), &ok);
    if (!ok)
        return;
    m_money.setValue(qint64(value));
    m_valid = true;
}
