#include "kovarvornvalueformatterimpl.h"

#include "frtasks/fscdevicestate.h"
#include "fscbussettings.h"

#include "qtkit/bcd.h"
#include "taxpapers/cycledata.h"
#include "vorncore/vornvalueformatter.h"

#include <QDateTime>

namespace {

constexpr int SERIAL_DIGITS = 8;

QByteArray bcd(int value, int bytes)
{
    return core::VornValueFormatter::valueToVorn(value, core::VornValueFormatter::Bcd,
                                                 static_cast<signed char>(bytes));
}

// The record has room for eight digits of the serial number: a longer one loses its last
// two digits (a check digit pair) and then, if still too long, its leading ones.
QByteArray serialField(qint64 serial)
{
    QString digits = QString::number(serial < 0 ? 0 : serial);
    if (digits.size() > SERIAL_DIGITS)
        digits.chop(2);
    if (digits.size() > SERIAL_DIGITS)
        digits = digits.right(SERIAL_DIGITS);
    return qtkit::BCD::int2bcd(digits.toULongLong(), SERIAL_DIGITS);
}

// The version text holds two-digit groups; the record shows the first two as the digits
// of major and minor version ("0001000001" is 0 and 1).
QByteArray versionChars(const QString &version)
{
    const int major = version.mid(0, 2).toInt();
    const int minor = version.mid(2, 2).toInt();
    return QString(QString::number(major) + QString::number(minor)).left(2).toLatin1();
}

// The number of the last closed shift while a shift is open.
int cycleField(int cycleNumber, int flags)
{
    if (!(flags & 0x01))
        return 0;
    const int field = (flags & 0x02) ? cycleNumber - 1 : cycleNumber;
    return field < 0 ? 0 : field;
}

} // namespace

QByteArray KovarVornValueFormatterImpl::stateData()
{
    // The record carries the model: it must not be 0 only because no client has asked
    // for the version or the device type yet.
    refresh();
    // One reading of the clock: a record made at midnight must not pair the old date with
    // the new time.
    return stateData(FscDeviceState::snapshot(), QDateTime::currentDateTime());
}

QByteArray KovarVornValueFormatterImpl::stateData(const FscDeviceState &state, const QDateTime &now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    // Read once, so that every field of the record sees the same printer state.
    const int flags = state.stateFlags();
    const fiscal::CycleData cycle = state.cycleData();

    QByteArray record;
    record.reserve(STATE_DATA_SIZE);
    record += bcd(state.cashierNumber(), 1);
    record += char(FscDeviceState::cashboxNumber());
    record += bcd(date.year() - 2000, 1);
    record += bcd(date.month(), 1);
    record += bcd(date.day(), 1);
    record += bcd(time.hour(), 1);
    record += bcd(time.minute(), 1);
    record += bcd(time.second(), 1);
    record += char(flags);
    record += serialField(state.serialNumber());
    record += char(core::VornValueFormatter::kktModel());
    record += versionChars(core::VornValueFormatter::kktVersion());
    // The link carries the sub-mode in the high nibble.
    record += char(state.subMode() << 4 | (state.mode() & 0x0F));
    record += bcd(cycle.lastCheckNumber() + 1, 2);
    record += bcd(cycleField(cycle.number(), flags), 2);
    record += QByteArray(6, '\0');
    record += char(0x02);
    record += char(0x01);
    return record;
}

void KovarVornValueFormatterImpl::refresh()
{
    if (core::VornValueFormatter::kktModel() != 0 && !core::VornValueFormatter::kktName().isEmpty()
        && !core::VornValueFormatter::kktVersion().isEmpty())
        return;
    FscBusSettings settings;
    settings.load();
    core::VornValueFormatter::setKktModel(uchar(settings.vornKktModel() & 0xFF));
    core::VornValueFormatter::setKktName(settings.vornKktName());
    core::VornValueFormatter::setKktVersion(settings.vornKktVersion());
}
