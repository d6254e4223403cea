/*
 * Holds one set of register values that is meant to be filled and read as a whole. There is no
 * setter for a single value: apart from assigning another object, setMap is the public way to
 * change one after construction, and the getters hand out copies. toMap and setMap take the same
 * shortKeys flag, so the writer and the reader of a map must agree on it. toWorldMap has no
 * counterpart that reads its map back.
 */
#pragma once

#include "qtkit/fixnumber.h"
#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// The register's full state as the remote fiscal server reports it. Travels as a map
// with long keys (the server's cashbox status, the bus answer) or short keys; the key
// names are a wire format.
class FscFullState
{
public:
    FscFullState();

    fiscal::FsStatus fsStatus() const { return m_fsStatus; }
    fiscal::RegData regData() const { return m_regData; }
    qtkit::FixNumber cash() const { return m_cash; }
    quint16 cashBoxNumber() const { return m_cashBoxNumber; }
    quint16 cashier() const { return m_cashier; }
    quint16 cycleNumber() const { return m_cycleNumber; }
    QDateTime dt() const { return m_dt; }
    quint8 flags() const { return m_flags; }
    quint32 introductions() const { return m_introductions; }
    qtkit::FixNumber introductionsSum() const { return m_introductionsSum; }
    quint8 mode() const { return m_mode; }
    quint8 subMode() const { return m_subMode; }
    quint32 model() const { return m_model; }
    QString modelStr() const { return m_modelStr; }
    quint16 payouts() const { return m_payouts; }
    qtkit::FixNumber payoutsSum() const { return m_payoutsSum; }
    quint8 shortFlags() const { return m_shortFlags; }
    quint8 ver() const { return m_ver; }
    quint8 subver() const { return m_subver; }
    bool hasNotPrintedCheck() const { return m_hasNotPrintedCheck; }
    quint16 lastCheckNumber() const { return m_lastCheckNumber; }
    QDateTime cycleOpened() const { return m_cycleOpened; }
    QDateTime cycleClosed() const { return m_cycleClosed; }

    QVariantMap toMap(bool shortKeys) const;
    void setMap(const QVariantMap &map, bool shortKeys);
    // A display subset for readers outside the register.
    QVariantMap toWorldMap() const;

    bool operator==(const FscFullState &other) const;
    // Defined through operator==, so the two cannot disagree and a change to the comparison is
    // made in one place.
    bool operator!=(const FscFullState &other) const { return !(*this == other); }

private:
    fiscal::FsStatus m_fsStatus;
    fiscal::RegData m_regData;
    qtkit::FixNumber m_cash;
    // The plain numbers and the bool need their initialisers, as they would otherwise start with
    // indeterminate values. The QDateTime members start out invalid by default, which is not the
    // same as a zero time.
    quint16 m_cashBoxNumber = 0;
    quint16 m_cashier = 0;
    quint16 m_cycleNumber = 0;
    QDateTime m_dt;
    quint8 m_flags = 0;
    quint32 m_introductions = 0;
    qtkit::FixNumber m_introductionsSum;
    quint8 m_mode = 0;
    quint8 m_subMode = 0;
    quint32 m_model = 0;
    QString m_modelStr;
    // Sixteen bits, unlike the 32 of m_introductions: an unchecked conversion of 65536 to this
    // type gives 0.
    quint16 m_payouts = 0;
    qtkit::FixNumber m_payoutsSum;
    quint8 m_shortFlags = 0;
    quint8 m_ver = 0;
    quint8 m_subver = 0;
    bool m_hasNotPrintedCheck = false;
    quint16 m_lastCheckNumber = 0;
    QDateTime m_cycleOpened;
    QDateTime m_cycleClosed;
};
