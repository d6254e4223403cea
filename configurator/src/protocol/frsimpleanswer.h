#pragma once

#include <QByteArray>

// A result-code answer. With an expected size of 3 the answer must be exactly "U", code,
// 0x00; with 2 exactly "U", code; with any other size the code is byte 1 when there is one.
class FrSimpleAnswer
{
public:
    static constexpr quint8 NotRead = 0xFF;

    FrSimpleAnswer() = default;
    FrSimpleAnswer(const QByteArray &answer, int expectedSize);

    quint8 code() const { return m_code; }

private:
    quint8 m_code = NotRead;
};
