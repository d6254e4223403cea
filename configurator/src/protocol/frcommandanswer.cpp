/*
 * Splits a frame into code, task id and data by the channel its id names; a part the frame is too
 * short for keeps its default.
 */
#include "protocol/frcommandanswer.h"

#include "vornframe/frwire.h"

FrCommandAnswer::FrCommandAnswer(quint8 frameId, const QByteArray &frameData)
    : m_id(frameId)
{
    if (frameData.isEmpty())
        return;
    m_code = quint8(frameData.at(0));
    if (frameData.size() < 2)
        return;
    if (frameId == FrWire::AsyncFrameId) {
        // Result or error, task id, then the command's answer.
        m_subCode = quint8(frameData.at(1));
        m_data = frameData.mid(2);
    } else {
        m_data = frameData.mid(1);
    }
}
