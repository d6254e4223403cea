/*
 * Parses the answer's data once more as an FrDataAnswer and keeps its code and data.
 */
#include "protocol/tablereadcommandanswer.h"

#include "protocol/frdataanswer.h"

TableReadCommandAnswer::TableReadCommandAnswer(quint8 frameId, const QByteArray &frameData)
    : FrCommandAnswer(frameId, frameData)
{
    const FrDataAnswer answer(data());
    // An answer of another kind leaves error at 0 and the value empty.
    if (answer.isRead()) {
        m_error = answer.code();
        m_value = answer.data();
    }
}
