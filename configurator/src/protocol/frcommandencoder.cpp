/*
 * Lays out the parameter bytes of each device command by chaining the field writers of
 * FrCommandParams. Order and width of the calls are the wire format, so moving or resizing one
 * shifts all that follows. Numbers out of range are not checked here: the BCD writers refuse them
 * with the result code passed along. Text that has to become a number first goes through
 * decimal().
 */
#include "protocol/frcommandencoder.h"

#include "protocol/byteorder.h"

#include "vornframe/frprotocol.h"

namespace {

constexpr quint8 OwnVersion = 0x01;
constexpr int YearBase = 2000;
constexpr int BigEndian = 1;
constexpr int LittleEndian = 0;
constexpr int PositionNameSize = 64;
constexpr int BarcodeSize = 16;

// Date and time: three two-digit fields, all refused with errorCode unless valid.
FrCommandParams twoDigitFields(bool valid, int first, int second, int third, quint8 errorCode)
{
    FrCommandParams params;
    // Refused before the fields are written, since an invalid QDate gives 0 for day and month,
    // which would fit their fields.
    if (!valid)
        params.refuse(errorCode);
    return params.bcd(first, 1, errorCode).bcd(second, 1, errorCode).bcd(third, 1, errorCode);
}

// Text that is no whole number, or overflows 64 bits, becomes 0; a negative number is kept and
// refused later by bcd().
qint64 decimal(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

FrCommandParams FrCommandEncoder::version()
{
    return FrCommandParams().byte(OwnVersion);
}

FrCommandParams FrCommandEncoder::enterMode(quint8 mode, const QString &password)
{
    // Eight digits take four bytes, so the password 100000000 is already refused.
    return FrCommandParams().byte(mode).bcd(decimal(password), 8, FrResult::UnacceptablePassword);
}

FrCommandParams FrCommandEncoder::readTableCell(quint8 table, quint8 row, quint8 col)
{
    return FrCommandParams().byte(table).byte(0).byte(row).byte(col);
}

FrCommandParams FrCommandEncoder::writeTableCell(quint8 table, quint8 row, quint8 col,
                                                 const QByteArray &value, bool zeroByteIfNullData)
{
    // The value follows the cell's address with no length before it. Without the flag an empty
    // value leaves the four address bytes alone.
    return readTableCell(table, row, col)
            .bytes(value.isEmpty() && zeroByteIfNullData ? QByteArray(1, '\0') : value);
}

FrCommandParams FrCommandEncoder::date(const QDate &date)
{
    // Only years 2000 to 2099 fit: 2024 is sent as 24, while 1999 gives -1 and 2100 gives 100,
    // both refused.
    return twoDigitFields(date.isValid(), date.day(), date.month(), date.year() - YearBase,
                          FrResult::WrongDate);
}

FrCommandParams FrCommandEncoder::time(const QTime &time)
{
    return twoDigitFields(time.isValid(), time.hour(), time.minute(), time.second(),
                          FrResult::WrongTime);
}

FrCommandParams FrCommandEncoder::timeZoneOffset(int offset)
{
    // One BCD byte holds 0 to 99; a negative offset is refused.
    return FrCommandParams().byte(0).bcd(offset, 1, FrResult::WrongFormat);
}

FrCommandParams FrCommandEncoder::openCheck(quint8 checkKind)
{
    return FrCommandParams().byte(0).byte(checkKind);
}

FrCommandParams FrCommandEncoder::payment(int type, const qtkit::FixNumber &sum)
{
    return FrCommandParams()
            .byte(0)
            .bcd(type, 1, FrResult::WrongMoneyType)
            .bcd(sum.value(), 10, FrResult::WrongSum);
}

FrCommandParams FrCommandEncoder::openShift(const QByteArray &text)
{
    return FrCommandParams().byte(0).bytes(text);
}

FrCommandParams FrCommandEncoder::cashOperation(const qtkit::FixNumber &sum)
{
    return FrCommandParams().byte(0).bcd(sum.value(), 10, FrResult::WrongSum);
}

FrCommandParams FrCommandEncoder::reportType(int reportType)
{
    return FrCommandParams().bcd(reportType, 1, FrResult::WrongReportType);
}

FrCommandParams FrCommandEncoder::buildRegistrationReport(uint docNumber)
{
    // This number and the tag in readFiscalTag() ask for opposite byte orders.
    return FrCommandParams().bytes(uint32ToBytes(docNumber, BigEndian));
}

FrCommandParams FrCommandEncoder::readFiscalTag(ushort tag)
{
    return FrCommandParams().bytes(uint16ToBytes(tag, LittleEndian)).byte(0);
}

// The parameters have a fixed length, whatever the name and barcode: 1 + 64 + 6 + 5 + 1 + 1 + 6 +
// 1 + 1 + 16 + 1 = 103 bytes. A longer name or barcode is cut, while a number too large for its
// field is refused.
FrCommandParams FrCommandEncoder::position(const QByteArray &name, const qtkit::FixNumber &price,
                                           const qtkit::FixNumber &quantity, quint8 discountType,
                                           const qtkit::FixNumber &discountSum,
                                           quint8 discountSumType, quint8 taxNumber, quint8 section,
                                           const QByteArray &barcode)
{
    // The register reads the discount's sum type before its kind.
    return FrCommandParams()
            .byte(0)
            .padded(name, PositionNameSize)
            .bcd(price.value(), 12, FrResult::WrongSum)
            .bcd(quantity.value(), 10, FrResult::WrongQuantity)
            .byte(discountSumType)
            .byte(discountType)
            .bcd(discountSum.value(), 12, FrResult::WrongDiscount)
            .byte(taxNumber)
            .byte(section)
            .padded(barcode, BarcodeSize)
            .byte(0);
}

// Fiscal document numbers grow past four digits; the register reads the number from all
// the bytes that follow the code.
FrCommandParams FrCommandEncoder::documentNumber(int number)
{
    // Number 42 takes two bytes, 12345 takes three.
    return FrCommandParams().bcdAtLeast(number, 4, FrResult::WrongFormat);
}

FrCommandParams FrCommandEncoder::subCommand(quint8 code, const QByteArray &data)
{
    return FrCommandParams().byte(code).bytes(data);
}

FrCommandParams FrCommandEncoder::factoryNumber(const QString &number)
{
    // Four digits: 9999 is the largest number accepted.
    return FrCommandParams().bcd(decimal(number), 4, FrResult::UnacceptableFactoryNumber);
}
