/*
 * Decodes the answer in its constructor and stops at the first check that fails, so the remaining
 * fields keep their defaults.
 */
#include "protocol/fnvalidityanswer.h"

#include "vornframe/frprotocol.h"

FnValidityAnswer::FnValidityAnswer(const QByteArray &answer)
{
    if (answer.size() <= 2 || answer.at(0) != FrResult::ResultMarker)
        return;
    m_result = quint8(answer.at(1));
    const QByteArray data = answer.mid(2);
    if (m_result != 0 || data.size() <= 2)
        return;
    // Year, month, day: bytes 24, 5, 17 give 17 May 2024.
    const QDate date(quint8(data.at(0)) + 2000, quint8(data.at(1)), quint8(data.at(2)));
    m_dateTime = QDateTime(date, QTime(0, 0));
    if (data.size() > 3)
        m_count1 = quint8(data.at(3));
    if (data.size() > 4)
        m_count2 = quint8(data.at(4));
}
