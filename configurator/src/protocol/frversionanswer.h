#pragma once

#include <QByteArray>

// The version answer: "U", result code, then four BCD version numbers.
class FrVersionAnswer
{
public:
    FrVersionAnswer() = default;
    explicit FrVersionAnswer(const QByteArray &answer);

    quint8 result() const { return m_result; }
    int part1() const { return m_part1; }
    int part2() const { return m_part2; }
    int part3() const { return m_part3; }
    int part4() const { return m_part4; }

private:
    quint8 m_result = 0;
    int m_part1 = 0;
    int m_part2 = 0;
    int m_part3 = 0;
    int m_part4 = 0;
};
