/*
 * Decodes the register's state answer front to back. Each size check lets one more group of fields
 * be read, so a short answer keeps the groups it holds whole and leaves the rest at their
 * defaults.
 */
#include "protocol/frstate.h"

#include "qtkit/bcd.h"
#include "vornframe/frprotocol.h"

namespace {

constexpr char StateMarker = 'D';
constexpr int YearBase = 2000;

int bcdAt(const QByteArray &answer, int pos, int size = 1)
{
    return int(qtkit::BCD::bcd2int(answer.mid(pos, size)));
}

} // namespace

FrState::FrState(const QByteArray &answer)
{
    read(answer);
}

bool FrState::isSelectMode() const
{
    return m_modeByte == FrMode::Select;
}

bool FrState::isProgrammingMode() const
{
    return m_modeByte == FrMode::Programming;
}

bool FrState::isFactoryNumberMode() const
{
    return m_modeByte == FrMode::FactoryNumberEntry;
}

bool FrState::isFnAccessMode() const
{
    return m_modeByte == FrMode::FiscalStorageAccess;
}

void FrState::read(const QByteArray &answer)
{
    if (answer.size() < 2 || answer.at(0) != StateMarker)
        return;
    m_cashier = bcdAt(answer, 1);
    if (answer.size() <= 2)
        return;
    m_cashboxNumber = bcdAt(answer, 2);
    if (answer.size() <= 8)
        return;
    // The year comes as an offset from 2000: 24 gives 2024.
    const QDate date(bcdAt(answer, 3) + YearBase, bcdAt(answer, 4), bcdAt(answer, 5));
    const QTime time(bcdAt(answer, 6), bcdAt(answer, 7), bcdAt(answer, 8));
    // A bad date or time drops both, and m_dateTime stays null while reading goes on.
    if (date.isValid() && time.isValid())
        m_dateTime = QDateTime(date, time);
    if (answer.size() <= 9)
        return;
    const quint8 flags = quint8(answer.at(9));
    m_flagBit0 = flags & 0x01;
    m_flagBit1 = flags & 0x02;
    m_flagBit3 = flags & 0x08;
    m_flagBit5 = flags & 0x20;
    m_flagBit6 = flags & 0x40;
    m_flagBit7 = flags & 0x80;
    if (answer.size() <= 13)
        return;
    // Four BCD bytes hold at most 8 digits, so the number fits an int.
    m_serialNumber = bcdAt(answer, 10, 4);
    if (answer.size() <= 17)
        return;
    // Bytes 14 to 16 are skipped.
    m_modeByte = quint8(answer.at(17));
}
