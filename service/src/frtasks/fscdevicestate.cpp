/*
 * Holds the register state that the whole process shares and derives from it the values that are
 * reported. A setter writes one member twice, into the object it is called on and into the shared
 * state, while snapshot and setCurrent copy the state as a whole under the same mutex. Serial
 * number, model, model name and version look at the shared registration data first and fall back
 * to the object's own. The two flag readings also fetch the printer's published error bits on each
 * call, so they can change although the stored words do not.
 */
#include "frtasks/fscdevicestate.h"

#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "slipprint/txtprintererror.h"
#include "taxpapers/cycledata.h"
#include "vorncore/frtypeandmodes.h"
#include "vornframe/frprotocol.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace {

// The mutex is not recursive: code that holds it must not call snapshot, setCurrent or a setter,
// because each of them locks it again and would hang.
struct CurrentState
{
    QMutex mutex;
    FscDeviceState state;
};

CurrentState &current()
{
    static CurrentState instance;
    return instance;
}

// Stores the value in the member of the given value and of the current state.
template<typename T>
void writeThrough(FscDeviceState &local, T FscDeviceState::*member, const T &value)
{
    // Written outside the lock, which guards only the shared state. One FscDeviceState object
    // therefore must not be used by several threads at once without a lock of its own.
    local.*member = value;
    CurrentState &cur = current();
    QMutexLocker locker(&cur.mutex);
    cur.state.*member = value;
}

// Returns a copy, so the lock is released before the caller works with the data. Two calls in a
// row may see different data.
fiscal::RegData currentRegData()
{
    CurrentState &cur = current();
    QMutexLocker locker(&cur.mutex);
    return cur.state.fullState().regData();
}

// The whole text has to be a decimal number that fits 64 bits: "123" gives 123, while "12A", an
// empty text or an overflow gives 0.
qint64 parseSerial(const QString &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? number : 0;
}

// The print service's error bits, when it has published its printer-error object.
std::optional<quint32> printerErrorBits()
{
    bus::SharedObjectsStorage storage;
    bus::RelaydObject object;
    // No published object is kept apart from an object with no error bits, because the flag
    // methods treat the two differently.
    if (!storage.get(frprint::TxtPrinterError::OBJECT_NAME, object))
        return std::nullopt;
    frprint::TxtPrinterError error;
    error.setMap(object.content());
    return error.errorCode();
}

// Clears as well as sets, so a stale bit in the stored word gives way: word 0x03, bit 0x01 and set
// false give 0x02.
quint32 withBit(quint32 word, quint32 bit, bool set)
{
    return set ? (word | bit) : (word & ~bit);
}

} // namespace

FscDeviceState::FscDeviceState() = default;

bool FscDeviceState::operator==(const FscDeviceState &other) const
{
    return m_state == other.m_state && m_codeFlagWord == other.m_codeFlagWord
           && m_stateFlagWord == other.m_stateFlagWord && m_cashierNumber == other.m_cashierNumber
           && m_fullState == other.m_fullState;
}

FscDeviceState FscDeviceState::snapshot()
{
    CurrentState &cur = current();
    QMutexLocker locker(&cur.mutex);
    return cur.state;
}

// Replaces every member, so changes that other threads made since the given state was taken are
// lost. To change one value, use its setter.
void FscDeviceState::setCurrent(const FscDeviceState &state)
{
    CurrentState &cur = current();
    QMutexLocker locker(&cur.mutex);
    cur.state = state;
}

quint8 FscDeviceState::cashierNumber() const
{
    const int m = mode();
    if (m < FrMode::Registration || m > FrMode::Programming || subMode() == 1)
        return 0;
    return m_cashierNumber;
}

QDate FscDeviceState::date() const
{
    return QDate::currentDate();
}

QTime FscDeviceState::time() const
{
    return QTime::currentTime();
}

// Also resets the sub-mode: mode 4 is stored as 0x40. Use setState to set both nibbles.
void FscDeviceState::setMode(const quint8 &mode)
{
    writeThrough(*this, &FscDeviceState::m_state, quint8(mode << 4));
}

void FscDeviceState::setState(const quint8 &state)
{
    writeThrough(*this, &FscDeviceState::m_state, state);
}

void FscDeviceState::setCodeFlagWord(const quint32 &flags)
{
    writeThrough(*this, &FscDeviceState::m_codeFlagWord, flags);
}

void FscDeviceState::setStateFlagWord(const quint32 &flags)
{
    writeThrough(*this, &FscDeviceState::m_stateFlagWord, flags);
}

void FscDeviceState::setCashierNumber(const quint8 &number)
{
    writeThrough(*this, &FscDeviceState::m_cashierNumber, number);
}

void FscDeviceState::setFullState(const FscFullState &fullState)
{
    writeThrough(*this, &FscDeviceState::m_fullState, fullState);
}

qint64 FscDeviceState::serialNumber() const
{
    const QString currentSerial = currentRegData().cashBoxSerial();
    // The choice depends on whether the current text is blank, not on whether it can be read: a
    // current serial "AB12" gives 0 and does not fall back to this value.
    const qint64 number = currentSerial.trimmed().isEmpty()
                                  ? parseSerial(m_fullState.regData().cashBoxSerial())
                                  : parseSerial(currentSerial);
    // The register's serial number has at most sixteen digits.
    return number >= 10000000000000000LL ? 0 : number;
}

quint16 FscDeviceState::model() const
{
    const auto currentModel = currentRegData().model();
    // A current model outside 1 to 255, such as 0 or 300, counts as not given.
    if (currentModel >= 1 && currentModel <= 255)
        return quint16(currentModel);
    return quint16(m_fullState.regData().model());
}

QString FscDeviceState::modelName() const
{
    const QString name = currentRegData().modelName().trimmed();
    return name.isEmpty() ? m_fullState.regData().modelName() : name;
}

QString FscDeviceState::version() const
{
    const QString text = currentRegData().version().trimmed();
    return text.isEmpty() ? m_fullState.regData().version() : text;
}

quint8 FscDeviceState::cashboxNumber()
{
    core::FrTypeAndModes table;
    table.refresh();
    return table.cashboxNumber();
}

fiscal::CycleData FscDeviceState::cycleData() const
{
    fiscal::CycleData data;
    data.setCash(m_fullState.cash());
    data.setClosed(m_fullState.cycleClosed());
    data.setFlags(m_fullState.cycleClosed().isValid() ? 1 : 0);
    // Cut to 16 bits, so 65537 pay-ins would be reported as 1.
    data.setIntroductions(quint16(m_fullState.introductions()));
    data.setIntroductionsSumm(m_fullState.introductionsSum());
    data.setLastCheckNumber(m_fullState.lastCheckNumber());
    data.setNumber(m_fullState.cycleNumber());
    data.setOpened(m_fullState.cycleOpened());
    data.setPayouts(m_fullState.payouts());
    data.setPayoutsSumm(m_fullState.payoutsSum());
    return data;
}

int FscDeviceState::stateCodeFlags() const
{
    const std::optional<quint32> errors = printerErrorBits();
    if (!errors)
        return int(m_codeFlagWord);
    const quint32 e = *errors;
    quint32 flags = m_codeFlagWord;
    // These four bits follow the printer, and the rest of the stored word stays. With the stored
    // word 0x1C and errors 0x402, bits 0x01 and 0x02 are set, 0x08 and 0x10 are cleared, and the
    // result is 0x07.
    flags = withBit(flags, 0x01, e & 0x002);
    flags = withBit(flags, 0x02, e & (0x001 | 0x400));
    flags = withBit(flags, 0x08, e & 0x010);
    flags = withBit(flags, 0x10, e & (0x004 | 0x008 | 0x020 | 0x040 | 0x800));
    return int(flags);
}

int FscDeviceState::stateFlags() const
{
    const std::optional<quint32> errors = printerErrorBits();
    if (!errors)
        return int(m_stateFlagWord | 0x43);
    const quint32 e = *errors;
    // Bits 0x43 are set in either case, and 0x08 is the opposite of error bit 0x002. From a stored
    // word of 0, no errors give 0x4B, and errors 0x802 give 0x43 plus 0x20, which is 0x63. Without
    // a published object, 0x08 and 0x20 keep their stored values.
    quint32 flags = (e & 0x002) ? ((m_stateFlagWord & ~0x08u) | 0x43) : (m_stateFlagWord | 0x4B);
    flags = withBit(flags, 0x20, e & 0x800);
    return int(flags);
}
