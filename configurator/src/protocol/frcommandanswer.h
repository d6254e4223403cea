#pragma once

#include <QByteArray>

// The register's protocol answer to one frame: the frame id it came with, its first byte
// and, on the asynchronous channel, the task id it belongs to.
class FrCommandAnswer
{
public:
    FrCommandAnswer() = default;
    FrCommandAnswer(quint8 frameId, const QByteArray &frameData);

    quint8 id() const { return m_id; }
    void setId(quint8 id) { m_id = id; }
    quint8 code() const { return m_code; }
    void setCode(quint8 code) { m_code = code; }
    quint8 subCode() const { return m_subCode; }
    void setSubCode(quint8 subCode) { m_subCode = subCode; }
    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

private:
    quint8 m_id = 0;
    quint8 m_code = 0;
    quint8 m_subCode = 0;
    QByteArray m_data;
};
