#pragma once

#include <QDate>
#include <QVariantMap>

namespace fiscal {

// How long the fiscal storage lasts: registrations left and made, and its expiry date.
class FsLifeTimeData
{
public:
    quint8 availableRegistrations() const { return m_availableRegistrations; }
    void setAvailableRegistrations(quint8 count) { m_availableRegistrations = count; }
    quint8 completedRegistrations() const { return m_completedRegistrations; }
    void setCompletedRegistrations(quint8 count) { m_completedRegistrations = count; }
    QDate expirationDt() const { return m_expirationDt; }
    void setExpirationDt(const QDate &date) { m_expirationDt = date; }

    // Short keys "av", "cr", "exp"; long keys "availableRegistrations",
    // "completedRegistrations", "expirationDt". Dates as yyyy-MM-dd.
    QVariantMap toMap() const { return map(false); }
    void setMap(const QVariantMap &map) { read(map, false); }
    QVariantMap toBeautyMap() const { return map(true); }
    void setBeautyMap(const QVariantMap &map) { read(map, true); }

    bool operator==(const FsLifeTimeData &other) const;
    bool operator!=(const FsLifeTimeData &other) const { return !(*this == other); }

private:
    QVariantMap map(bool longKeys) const;
    void read(const QVariantMap &map, bool longKeys);

    quint8 m_availableRegistrations = 0;
    quint8 m_completedRegistrations = 0;
    QDate m_expirationDt;
};

} // namespace fiscal
