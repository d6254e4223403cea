#pragma once

#include "frtasks/fscfullstate.h"

#include <QDate>
#include <QTime>

namespace fiscal {
class CycleData;
}

// The emulated register's state: mode and sub-mode, two flag words, the cashier who
// entered the mode and the full state read from the remote fiscal server.
//
// One current state exists per process, under its own mutex. Readers take a snapshot();
// every setter changes the snapshot it is called on and the same member of the current
// state, and nothing else, so threads that change different members never undo each
// other's changes.
class FscDeviceState
{
public:
    FscDeviceState();

    bool operator==(const FscDeviceState &other) const;
    bool operator!=(const FscDeviceState &other) const { return !(*this == other); }

    static FscDeviceState snapshot();
    static void setCurrent(const FscDeviceState &state);

    int mode() const { return m_state >> 4; }
    int subMode() const { return m_state & 0x0F; }
    // mode << 4 | sub-mode; the link carries the nibbles the other way round.
    quint8 state() const { return m_state; }
    // The cashier of the current mode as the register reports it: 0 outside modes 1 to 4
    // and in sub-mode 1.
    quint8 cashierNumber() const;
    FscFullState fullState() const { return m_fullState; }
    fiscal::RegData regData() const { return m_fullState.regData(); }
    // The register has no clock of its own: it shows the computer's.
    QDate date() const;
    QTime time() const;

    void setMode(const quint8 &mode);
    void setState(const quint8 &state);
    void setCodeFlagWord(const quint32 &flags);
    void setStateFlagWord(const quint32 &flags);
    void setCashierNumber(const quint8 &number);
    void setFullState(const FscFullState &fullState);

    // Read from the current state; where that has none, from this value.
    qint64 serialNumber() const;
    quint16 model() const;
    QString modelName() const;
    QString version() const;

    // From device table 2.
    static quint8 cashboxNumber();
    fiscal::CycleData cycleData() const;
    // The flags of the 0x45 answer and of the 0x3F record, with the print service's
    // printer error folded in.
    int stateCodeFlags() const;
    int stateFlags() const;

private:
    quint8 m_state = 0;
    quint32 m_codeFlagWord = 0;
    quint32 m_stateFlagWord = 0;
    quint8 m_cashierNumber = 0;
    FscFullState m_fullState;
};
