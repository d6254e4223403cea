/*
 * Splits a result answer; one without data bytes stays unread, its code still NotRead.
 */
#include "protocol/frdataanswer.h"

#include "vornframe/frprotocol.h"

FrDataAnswer::FrDataAnswer(const QByteArray &answer)
{
    if (answer.size() <= 2 || answer.at(0) != FrResult::ResultMarker)
        return;
    m_read = true;
    m_code = quint8(answer.at(1));
    if (m_code == 0)
        m_data = answer.mid(2);
}
