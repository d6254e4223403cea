#pragma once

#include <QVariantMap>

namespace core {

// One device command of a task: its code and named parameters, and once handled its
// one-byte result (0 for success) and the named values of its answer.
class FrCmd
{
public:
    using Result = quint8;

    FrCmd() = default;
    explicit FrCmd(quint8 code, const QVariantMap &data = QVariantMap());

    quint8 code() const { return m_code; }
    void setCode(quint8 code) { m_code = code; }
    Result result() const { return m_result; }
    void setResult(Result result) { m_result = result; }
    bool isReady() const { return m_ready; }
    void setReady(bool ready) { m_ready = ready; }
    QVariantMap data() const { return m_data; }
    void setData(const QVariantMap &data) { m_data = data; }
    QVariantMap resultData() const { return m_resultData; }
    void setResultData(const QVariantMap &resultData) { m_resultData = resultData; }

    bool operator==(const FrCmd &other) const;
    bool operator!=(const FrCmd &other) const { return !(*this == other); }

    // The register's text for a result code.
    static QString resultDescription(quint16 code);

private:
    quint8 m_code = 0;
    Result m_result = 0;
    bool m_ready = false;
    QVariantMap m_data;
    QVariantMap m_resultData;
};

} // namespace core
