/*
 * The base is built first, so data() is ready for m_state.
 */
#include "protocol/frstatecommandanswer.h"

FrStateCommandAnswer::FrStateCommandAnswer(quint8 frameId, const QByteArray &frameData)
    : FrCommandAnswer(frameId, frameData)
    , m_state(data())
{ }
