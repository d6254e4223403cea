#pragma once

#include <QByteArray>

// A result answer with data: "U", result code and, when the code is 0, the data.
class FrDataAnswer
{
public:
    static constexpr quint8 NotRead = 0xFF;

    FrDataAnswer() = default;
    explicit FrDataAnswer(const QByteArray &answer);

    quint8 code() const { return m_code; }
    QByteArray data() const { return m_data; }
    // The answer had the form above (a result code of 0xFF may be the register's own).
    bool isRead() const { return m_read; }

private:
    quint8 m_code = NotRead;
    QByteArray m_data;
    bool m_read = false;
};
