/*
 * Decodes the version answer: a failed one gives just its result, a good one as many version parts
 * as its length holds.
 */
#include "protocol/frversionanswer.h"

#include "qtkit/bcd.h"
#include "vornframe/frprotocol.h"

namespace {

int bcdAt(const QByteArray &answer, int pos, int size = 1)
{
    return int(qtkit::BCD::bcd2int(answer.mid(pos, size)));
}

} // namespace

FrVersionAnswer::FrVersionAnswer(const QByteArray &answer)
{
    // Two bytes still carry a code; anything shorter gives 0xFF.
    if (answer.size() < 3) {
        m_result = answer.size() == 2 ? quint8(answer.at(1)) : 0xFF;
        return;
    }
    if (answer.at(0) != FrResult::ResultMarker || answer.at(1) != 0) {
        m_result = quint8(answer.at(1));
        return;
    }
    m_part1 = bcdAt(answer, 2);
    if (answer.size() > 3)
        m_part2 = bcdAt(answer, 3);
    if (answer.size() > 4)
        m_part3 = bcdAt(answer, 4);
    // The last part spans bytes 5 and 6.
    if (answer.size() > 6)
        m_part4 = bcdAt(answer, 5, 2);
}
