#pragma once

#include <QDateTime>
#include <QVariantMap>

namespace fiscal {

// Documents the fiscal storage has not yet sent to the OFD.
class FsOfdTransportState
{
public:
    quint16 offlineDocsCount() const { return m_offlineDocsCount; }
    void setOfflineDocsCount(quint16 count) { m_offlineDocsCount = count; }
    quint32 firstDocNumber() const { return m_firstDocNumber; }
    void setFirstDocNumber(quint32 number) { m_firstDocNumber = number; }
    QDateTime firstDocDt() const { return m_firstDocDt; }
    void setFirstDocDt(const QDateTime &dt) { m_firstDocDt = dt; }

    // Short keys "odc", "fdn", "fdd"; long keys "offlineDocsCount", "firstDocNumber",
    // "firstDocDt". Date-times as yyyy-MM-ddTHH:mm:ss.
    QVariantMap toMap() const { return map(false); }
    void setMap(const QVariantMap &map) { read(map, false); }
    QVariantMap toBeautyMap() const { return map(true); }
    void setBeautyMap(const QVariantMap &map) { read(map, true); }

    bool operator==(const FsOfdTransportState &other) const;
    bool operator!=(const FsOfdTransportState &other) const { return !(*this == other); }

private:
    QVariantMap map(bool longKeys) const;
    void read(const QVariantMap &map, bool longKeys);

    quint16 m_offlineDocsCount = 0;
    quint32 m_firstDocNumber = 0;
    QDateTime m_firstDocDt;
};

} // namespace fiscal
