#include "protocol/frsimpleanswer.h"

#include "protocol/frresultmarker.h"

FrSimpleAnswer::FrSimpleAnswer(const QByteArray &answer, int expectedSize)
{
    switch (expectedSize) {
    case 3:
        if (answer.size() == 3 && answer.at(0) == FrResultMarker && answer.at(2) == 0)
            m_code = quint8(answer.at(1));
        break;
    case 2:
        if (answer.size() == 2 && answer.at(0) == FrResultMarker)
            m_code = quint8(answer.at(1));
        break;
    default:
        if (answer.size() > 1)
            m_code = quint8(answer.at(1));
        break;
    }
}
