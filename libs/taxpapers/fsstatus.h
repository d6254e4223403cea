#pragma once

#include "taxpapers/fslifetimedata.h"
#include "taxpapers/fsofdtransportstate.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace fiscal {

// The fiscal storage's status as the fiscal core publishes it.
class FsStatus
{
public:
    static const QString OBJECT_NAME;

    QString fsNumber() const { return m_fsNumber; }
    void setFsNumber(const QString &number) { m_fsNumber = number; }
    QString fsVersion() const { return m_fsVersion; }
    void setFsVersion(const QString &version) { m_fsVersion = version; }
    bool isRelease() const { return m_isRelease; }
    void setIsRelease(bool release) { m_isRelease = release; }
    bool fiscalized() const { return m_fiscalized; }
    void setFiscalized(bool fiscalized) { m_fiscalized = fiscalized; }
    bool closed() const { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }
    bool hasDocumentData() const { return m_hasDocumentData; }
    void setHasDocumentData(bool has) { m_hasDocumentData = has; }
    bool cycleIsOpen() const { return m_cycleIsOpen; }
    void setCycleIsOpen(bool open) { m_cycleIsOpen = open; }
    quint32 lastDocNumber() const { return m_lastDocNumber; }
    void setLastDocNumber(quint32 number) { m_lastDocNumber = number; }
    QDateTime lastDocDt() const { return m_lastDocDt; }
    void setLastDocDt(const QDateTime &dt) { m_lastDocDt = dt; }
    quint8 warnings() const { return m_warnings; }
    void setWarnings(quint8 warnings) { m_warnings = warnings; }
    FsLifeTimeData lifeTime() const { return m_lifeTime; }
    void setLifeTime(const FsLifeTimeData &lifeTime) { m_lifeTime = lifeTime; }
    FsOfdTransportState transportState() const { return m_transportState; }
    void setTransportState(const FsOfdTransportState &state) { m_transportState = state; }

    // Short keys: "fn", "fv", "rel", "fisc", "cl", "hdd", "co", "ldn", "ldd", "w", and the
    // nested maps "lt" and "ts". Long keys: "fsNumber", "fsVersion", "isRelease",
    // "fiscalized", "closed", "hasDocumentData", "cycleIsOpen", "lastDocNumber",
    // "lastDocDt", "warnings", "lifeTime", "transportState".
    QVariantMap toMap() const { return map(false); }
    void setMap(const QVariantMap &map) { read(map, false); }
    QVariantMap toBeautyMap() const { return map(true); }
    void setBeautyMap(const QVariantMap &map) { read(map, true); }
    // For outside readers, as texts: "fsNumber", "fsVersion", "phase" ("Closed",
    // "Fiscalized" or "Not fiscalized"), "lastDocNumber", "lastDocDt", "offlineDocsCount",
    // "expirationDt".
    QVariantMap toWorld() const;

    bool operator==(const FsStatus &other) const;
    bool operator!=(const FsStatus &other) const { return !(*this == other); }

private:
    QVariantMap map(bool longKeys) const;
    void read(const QVariantMap &map, bool longKeys);

    QString m_fsNumber;
    QString m_fsVersion;
    bool m_isRelease = false;
    bool m_fiscalized = false;
    bool m_closed = false;
    bool m_hasDocumentData = false;
    bool m_cycleIsOpen = false;
    quint32 m_lastDocNumber = 0;
    QDateTime m_lastDocDt;
    quint8 m_warnings = 0;
    FsLifeTimeData m_lifeTime;
    FsOfdTransportState m_transportState;
};

} // namespace fiscal
