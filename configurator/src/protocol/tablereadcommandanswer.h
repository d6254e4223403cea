#pragma once

#include "protocol/frcommandanswer.h"

// A table cell read answer: "U", result code and, on success, the cell's value.
class TableReadCommandAnswer : public FrCommandAnswer
{
public:
    TableReadCommandAnswer() = default;
    TableReadCommandAnswer(quint8 frameId, const QByteArray &frameData);

    quint8 error() const { return m_error; }
    QByteArray value() const { return m_value; }

private:
    quint8 m_error = 0;
    QByteArray m_value;
};
