#pragma once

#include <QDateTime>

// The fiscal-storage validity answer: "U", result code, then a date and two counts.
class FnValidityAnswer
{
public:
    static constexpr quint8 NotRead = 0xFF;

    FnValidityAnswer() = default;
    explicit FnValidityAnswer(const QByteArray &answer);

    quint8 result() const { return m_result; }
    QDateTime dateTime() const { return m_dateTime; }
    quint8 count1() const { return m_count1; }
    quint8 count2() const { return m_count2; }

private:
    quint8 m_result = NotRead;
    QDateTime m_dateTime;
    quint8 m_count1 = 0;
    quint8 m_count2 = 0;
};
