#pragma once

#include "qtkit/fixnumber.h"
#include "taxpapers/fsstatus.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace core {

// The fiscal core's full state, as the answer to "getfullstate" carries it: the
// full-state map with long keys, the registration data's long keys at its top level and
// the fiscal-storage status in its plain form under "fsStatus".
class ZunderFullState
{
public:
    ZunderFullState() = default;

    QDateTime dt() const { return m_dt; }
    void setDt(const QDateTime &dt) { m_dt = dt; }
    // The register's factory number.
    QString serial() const { return m_serial; }
    void setSerial(const QString &serial) { m_serial = serial; }
    QString cashboxVersion() const { return m_cashboxVersion; }
    void setCashboxVersion(const QString &version) { m_cashboxVersion = version; }
    // Empty while the register is not registered.
    QString regNumber() const { return m_regNumber; }
    void setRegNumber(const QString &number) { m_regNumber = number; }
    fiscal::FsStatus fsStatus() const { return m_fsStatus; }
    void setFsStatus(const fiscal::FsStatus &status) { m_fsStatus = status; }
    // Shift number; 0 before the first shift.
    quint16 cycle() const { return m_cycle; }
    void setCycle(quint16 cycle) { m_cycle = cycle; }
    QDateTime cycleOpened() const { return m_cycleOpened; }
    void setCycleOpened(const QDateTime &dt) { m_cycleOpened = dt; }
    QDateTime cycleClosed() const { return m_cycleClosed; }
    void setCycleClosed(const QDateTime &dt) { m_cycleClosed = dt; }
    quint16 lastCheckNumber() const { return m_lastCheckNumber; }
    void setLastCheckNumber(quint16 number) { m_lastCheckNumber = number; }
    // Cash in the drawer, scale 100.
    qtkit::FixNumber cash() const { return m_cash; }
    void setCash(const qtkit::FixNumber &cash) { m_cash = cash.rescaled(MONEY_SCALE); }

    // Keys "dt", "cycleNumber", "cycleOpened", "cycleClosed" (both only when set),
    // "lastCheckNumber", "cash" (in hundredths), "fsStatus", and the registration data's
    // "regNumber", "cashBoxSerial" and "regVersion". Date-times in RFC 2822 form.
    QVariantMap toMap() const;
    // False, with a log line, when a key of the state itself is missing or holds a bad
    // value; those fields are then empty or at their defaults.
    bool setMap(const QVariantMap &map);

    bool operator==(const ZunderFullState &other) const;
    bool operator!=(const ZunderFullState &other) const { return !(*this == other); }

private:
    static constexpr unsigned MONEY_SCALE = 100;

    QDateTime m_dt;
    QString m_serial;
    QString m_cashboxVersion;
    QString m_regNumber;
    fiscal::FsStatus m_fsStatus;
    quint16 m_cycle = 0;
    QDateTime m_cycleOpened;
    QDateTime m_cycleClosed;
    quint16 m_lastCheckNumber = 0;
    qtkit::FixNumber m_cash {MONEY_SCALE, qint64(0)};
};

} // namespace core
