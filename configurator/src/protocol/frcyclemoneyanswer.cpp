/*
 * Decodes the shift totals answer, storing sales and purchases only when the form and both numbers
 * are good.
 */
#include "protocol/frcyclemoneyanswer.h"

#include "qtkit/bcd.h"
#include "vornframe/frprotocol.h"

namespace {

constexpr int TotalSize = 7;
constexpr int SalesOffset = 2;
// 2 + 2 * 7 = 16 bytes: sales at 2 to 8, purchases at 9 to 15.
constexpr int AnswerSize = SalesOffset + 2 * TotalSize;

} // namespace

FrCycleMoneyAnswer::FrCycleMoneyAnswer(const QByteArray &answer)
{
    if (answer.size() != AnswerSize || answer.at(0) != FrResult::ResultMarker || answer.at(1) != 0)
        return;
    bool salesOk = false;
    bool purchasesOk = false;
    const quint64 sales = qtkit::BCD::bcd2int(answer.mid(SalesOffset, TotalSize), &salesOk);
    const quint64 purchases
            = qtkit::BCD::bcd2int(answer.mid(SalesOffset + TotalSize, TotalSize), &purchasesOk);
    // One unreadable total rejects both, so the answer is never half filled.
    if (!salesOk || !purchasesOk)
        return;
    m_sales.setValue(qint64(sales));
    m_purchases.setValue(qint64(purchases));
    m_valid = true;
}
