/*
 * Takes the result code out of an answer whose form depends on the expected size; an answer that
 * does not fit leaves NotRead.
 */
#include "protocol/frsimpleanswer.h"

#include "vornframe/frprotocol.h"

FrSimpleAnswer::FrSimpleAnswer(const QByteArray &answer, int expectedSize)
{
    switch (expectedSize) {
    case 3:
        if (answer.size() == 3 && answer.at(0) == FrResult::ResultMarker && answer.at(2) == 0)
            m_code = quint8(answer.at(1));
        break;
    case 2:
        if (answer.size() == 2 && answer.at(0) == FrResult::ResultMarker)
            m_code = quint8(answer.at(1));
        break;
    // Here the first byte is not checked.
    default:
        if (answer.size() > 1)
            m_code = quint8(answer.at(1));
        break;
    }
}
