/*
 * Holds the state of one shift as plain values that can be written to a map and restored from it.
 * Nothing is computed here: counts, sums, times and flags are set independently, so the caller has
 * to keep them in step. The sum setters convert their argument to money, while the other setters
 * store it as given.
 */
#pragma once

#include "qtkit/fixnumber.h"

#include <QDateTime>
#include <QVariantMap>

namespace fiscal {

// The counters and sums of a shift.
class CycleData
{
public:
    CycleData();

    quint16 number() const { return m_number; }
    void setNumber(quint16 number) { m_number = number; }
    // Bit 0: the shift is closed.
    quint8 flags() const { return m_flags; }
    // Replaces the whole byte, so marking a shift closed without losing other bits means passing
    // flags() | 1, which turns 0x04 into 0x05. The closing time is not touched.
    void setFlags(quint8 flags) { m_flags = flags; }
    quint16 lastCheckNumber() const { return m_lastCheckNumber; }
    void setLastCheckNumber(quint16 number) { m_lastCheckNumber = number; }
    QDateTime opened() const { return m_opened; }
    void setOpened(const QDateTime &dt) { m_opened = dt; }
    QDateTime closed() const { return m_closed; }
    void setClosed(const QDateTime &dt) { m_closed = dt; }
    qtkit::FixNumber cash() const { return m_cash; }
    void setCash(const qtkit::FixNumber &cash);
    quint16 introductions() const { return m_introductions; }
    // Changes the count alone; the matching sum has its own setter.
    void setIntroductions(quint16 count) { m_introductions = count; }
    qtkit::FixNumber introductionsSumm() const { return m_introductionsSumm; }
    void setIntroductionsSumm(const qtkit::FixNumber &sum);
    quint16 payouts() const { return m_payouts; }
    void setPayouts(quint16 count) { m_payouts = count; }
    qtkit::FixNumber payoutsSumm() const { return m_payoutsSumm; }
    void setPayoutsSumm(const qtkit::FixNumber &sum);

    // Keys "number", "flags", "lastCheckNumber", "opened", "closed" (yyyy-MM-ddTHH:mm:ss,
    // empty when not set), "cash", "introductions", "introductionsSumm", "payouts",
    // "payoutsSumm" (sums as qtkit::FixNumber maps).
    QVariantMap toMap() const;
    void setMap(const QVariantMap &map);

    bool operator==(const CycleData &other) const;
    bool operator!=(const CycleData &other) const { return !(*this == other); }

private:
    quint16 m_number = 0;
    quint8 m_flags = 0;
    quint16 m_lastCheckNumber = 0;
    QDateTime m_opened;
    QDateTime m_closed;
    // The sums have no initialiser here because the constructor gives each of them
    // MoneyRule::zero().
    qtkit::FixNumber m_cash;
    quint16 m_introductions = 0;
    qtkit::FixNumber m_introductionsSumm;
    quint16 m_payouts = 0;
    qtkit::FixNumber m_payoutsSumm;
};

} // namespace fiscal
