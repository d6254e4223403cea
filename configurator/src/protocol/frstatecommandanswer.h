#pragma once

#include "protocol/frcommandanswer.h"
#include "protocol/frstate.h"

// An asynchronous state result: the answer of the channel and the state it carries.
class FrStateCommandAnswer : public FrCommandAnswer
{
public:
    FrStateCommandAnswer() = default;
    FrStateCommandAnswer(quint8 frameId, const QByteArray &frameData);

    FrState state() const { return m_state; }

private:
    FrState m_state;
};
