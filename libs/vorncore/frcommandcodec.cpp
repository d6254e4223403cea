#include "vorncore/frcommandcodec.h"

#include "vorncore/tableschema.h"
#include "vorncore/vorntext.h"
#include "vorncore/vornvalueformatter.h"
#include "vornframe/frprotocol.h"

#include "qtkit/bcd.h"
#include "qtkit/fixnumber.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QVector>

namespace core {

namespace {

// How one field travels on the wire, and what it is under its key.
enum class Form {
    Byte, // one unsigned byte
    ZeroFlag, // one byte: true when it is 0
    Bcd, // packed BCD of `size` bytes: an unsigned number
    BcdRest, // packed BCD in all the remaining bytes, at least `size`: an unsigned 32-bit number
    Money, // packed BCD of `size` bytes in hundredths: a qtkit::FixNumber map, scale 100
    Quantity, // packed BCD of `size` bytes in thousandths: a FixNumber map, scale 1000
    Date, // BCD day, month, year - 2000: a QDate (an invalid one when the bytes are no date)
    DateTime, // BCD day, month, year - 2000, hour, minute, second: a QDateTime
    Time, // BCD hour, minute, second: a QTime (an invalid one when the bytes are no time)
    Text, // CP866 in `size` bytes, padded with zero bytes: a QString
    TextRest, // CP866 in the remaining bytes: a QString
    BytesRest, // the remaining bytes: a QByteArray
    JsonRest, // a JSON object in the remaining bytes: a QVariantMap
    CellRest, // the remaining bytes in the form of the table cell named by "table" and "col"
    Uint16Le, // two bytes, least significant first
    Uint16Be, // two bytes, most significant first
    Uint32Be, // four bytes, most significant first
    SignedHours, // a sign byte (1 for minus) and the hours in one BCD byte: an int
    Skip, // a reserved byte, not read
};

// A key "a/b" puts the value under "b" of the map under "a".
struct Field
{
    const char *key;
    Form form;
    int size;
};

// How the answer to a command that succeeded begins, and where its values come from.
enum class Answer {
    Result, // "U", 0x00, then the answer fields from the result map
    StateCode, // "U", then the answer fields (the state code has no result byte)
    Cash, // "M" and the whole result map as money in 7 BCD bytes
    State, // "D" and the device state record of the value formatter
    Version, // "U", 0x00 and the five version bytes of the value formatter
    DeviceType, // the device type record (no "U")
    TableCell, // "U", 0x00 and "val" in the form of its table cell
    Register, // "U", 0x00 and "val" in the form of register "r"
};

constexpr int AllRequired = -1;

struct Descriptor
{
    quint8 code;
    const char *name;
    QVector<Field> parameters;
    // Parameters from this index on may be left out at the end; AllRequired: none.
    int required;
    Answer answer;
    QVector<Field> answerFields;
};

// clang-format off

// A position (registered, cancelled, or registered with a block of fiscal tags). Its
// discount: a percentage when the first byte is 0, else a sum; a discount when the
// second byte is 0, else a surcharge; a value of 0 is no discount.
const QVector<Field> PositionParameters = {
    { "flags",               Form::Byte,     1 },
    { "name",                Form::Text,     64 },
    { "price",               Form::Money,    6 },
    { "quantity",            Form::Quantity, 5 },
    { "discount/percent",    Form::ZeroFlag, 1 },
    { "discount/isDiscount", Form::ZeroFlag, 1 },
    { "discount/value",      Form::Money,    6 },
    { "tax",                 Form::Byte,     1 },
    { "section",             Form::Byte,     1 },
    { "barcode",             Form::Text,     16 },
    { nullptr,               Form::Skip,     1 },
};

// A discount or surcharge on the check ("type" 0) or on the last position ("type" 1),
// its value in hundredths of a percent or of the currency.
const QVector<Field> DiscountParameters = {
    { "flags",      Form::Byte,     1 },
    { "type",       Form::Byte,     1 },
    { "percent",    Form::ZeroFlag, 1 },
    { "isDiscount", Form::ZeroFlag, 1 },
    { "value",      Form::Money,    5 },
};

const QVector<Field> PaymentParameters = {
    { "flags", Form::Byte,  1 },
    { "type",  Form::Bcd,   1 },
    { "sum",   Form::Money, 5 },
};

const QVector<Field> PaymentAnswer = {
    { "balance", Form::Money, 5 },
    { "change",  Form::Money, 5 },
};

const QVector<Field> CashOperationParameters = {
    { "flags", Form::Byte,  1 },
    { "sum",   Form::Money, 5 },
};

const Descriptor Descriptors[] = {
    // code                                name                         parameters, in wire order                  required      answer
    { FrCommand::Acknowledge,             "acknowledge",                {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::DeviceState,             "device state",               {},                                        AllRequired, Answer::State, {} },
    { FrCommand::CheckDiscount,           "discount",                   DiscountParameters,                        AllRequired, Answer::Result, {} },
    { FrCommand::StateCode,               "state code",                 {},                                        AllRequired, Answer::StateCode,
                                                                                                                   { { "mode", Form::Byte, 1 }, { "flags", Form::Byte, 1 } } },
    { FrCommand::ReadTableCell,           "read table cell",            { { "table", Form::Byte, 1 }, { "row", Form::Uint16Be, 2 },
                                                                          { "col", Form::Byte, 1 } },              AllRequired, Answer::TableCell, {} },
    { FrCommand::ExitMode,                "exit mode",                  {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::CashIn,                  "cash in",                    CashOperationParameters,                   AllRequired, Answer::Result, {} },
    { FrCommand::CloseCheck,              "close check",                PaymentParameters,                         AllRequired, Answer::Result, {} },
    { FrCommand::SetTime,                 "set time",                   { { "time", Form::Time, 3 } },             AllRequired, Answer::Result, {} },
    { FrCommand::PrintText,               "print text line",            { { "text", Form::TextRest, 0 } },         AllRequired, Answer::Result, {} },
    { FrCommand::CashInDrawer,            "cash in drawer",             {},                                        AllRequired, Answer::Cash, {} },
    { FrCommand::CashOut,                 "cash out",                   CashOperationParameters,                   AllRequired, Answer::Result, {} },
    { FrCommand::WriteTableCell,          "write table cell",           { { "table", Form::Byte, 1 }, { "row", Form::Uint16Be, 2 },
                                                                          { "col", Form::Byte, 1 }, { "val", Form::CellRest, 0 } },
                                                                                                                   AllRequired, Answer::Result, {} },
    { FrCommand::EnterMode,               "enter mode",                 { { "mode", Form::Byte, 1 }, { "password", Form::Bcd, 4 } },
                                                                                                                   AllRequired, Answer::Result, {} },
    { FrCommand::ShiftTotals,             "shift totals",               {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::CancelCheck,             "cancel check",               {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::ReportWithClearing,      "report with clearing",       {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::FactoryNumber,           "factory number",             { { "number", Form::Bcd, 2 } },            AllRequired, Answer::Result, {} },
    { FrCommand::SetDate,                 "set date",                   { { "date", Form::Date, 3 } },             AllRequired, Answer::Result, {} },
    { FrCommand::ReportWithoutClearing,   "report without clearing",    { { "type", Form::Bcd, 1 } },              AllRequired, Answer::Result, {} },
    { FrCommand::FinishTicket,            "finish ticket",              { { "type", Form::Byte, 1 } },             0,           Answer::Result, {} },
    { FrCommand::CommonClearing,          "common clearing",            {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::CancelDiscount,          "cancel discount",            { { "flags", Form::Byte, 1 } },            0,           Answer::Result, {} },
    { FrCommand::ReadRegister,            "read register",              { { "r", Form::Byte, 1 }, { "p1", Form::Byte, 1 },
                                                                          { "p2", Form::Byte, 1 } },               1,           Answer::Register, {} },
    { FrCommand::OpenCheck,               "open check",                 { { "flags", Form::Byte, 1 }, { "type", Form::Byte, 1 } },
                                                                                                                   AllRequired, Answer::Result, {} },
    { FrCommand::PrintLastCheck,          "print last check",           {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::Payment,                 "payment",                    PaymentParameters,                         AllRequired, Answer::Result, PaymentAnswer },
    { FrCommand::OpenShift,               "open shift",                 { { "flags", Form::Byte, 1 }, { "text", Form::TextRest, 0 } },
                                                                                                                   AllRequired, Answer::Result, {} },
    { FrCommand::PaymentStorno,           "payment storno",             PaymentParameters,                         AllRequired, Answer::Result, PaymentAnswer },
    { FrCommand::Version,                 "version",                    { { "type", Form::Byte, 1 } },             0,           Answer::Version, {} },
    { FrCommand::ReadFiscalStorage,       "read fiscal storage",        { { "sub", Form::Byte, 1 }, { "data", Form::BytesRest, 0 } },
                                                                                                                   AllRequired, Answer::Result, {} },
    { FrCommand::DeviceType,              "device type",                {},                                        AllRequired, Answer::DeviceType, {} },
    { FrCommand::Activation,              "activation",                 { { "preview", Form::Byte, 1 } },          AllRequired, Answer::Result, {} },
    { FrCommand::CloseArchive,            "close archive",              {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::RegistrationReport,      "registration report",        {},                                        AllRequired, Answer::Result, {} },
    { FrCommand::DocumentByNumber,        "document by number",         { { "number", Form::BcdRest, 2 } },        AllRequired, Answer::Result, {} },
    { FrCommand::DocumentByNumberInTags,  "document by number in tags", { { "number", Form::BcdRest, 2 } },        AllRequired, Answer::Result, {} },
    { FrCommand::PositionDiscount,        "position discount",          DiscountParameters,                        AllRequired, Answer::Result, {} },
    { FrCommand::Reserved,                "reserved",                   { { "data", Form::BytesRest, 0 } },        AllRequired, Answer::Result, {} },
    { FrCommand::SetTimeZone,             "set time zone",              { { "sign", Form::Byte, 1 }, { "h", Form::Bcd, 1 } },
                                                                                                                   AllRequired, Answer::Result, {} },
    { FrCommand::ReadTimeZone,            "read time zone",             {},                                        AllRequired, Answer::Result,
                                                                                                                   { { "h", Form::SignedHours, 2 } } },
    { FrCommand::BuildRegistrationReport, "build registration report",  { { "number", Form::Uint32Be, 4 } },       AllRequired, Answer::Result, {} },
    { FrCommand::PrintDocument,           "print document",             { { "document", Form::JsonRest, 0 } },     AllRequired, Answer::Result, {} },
    { FrCommand::RegisterPosition,        "register position",          PositionParameters,                        AllRequired, Answer::Result, {} },
    { FrCommand::PositionStorno,          "position storno",            PositionParameters,                        AllRequired, Answer::Result, {} },
    { FrCommand::FiscalTagFragment,       "fiscal tag fragment",        { { "flags", Form::Byte, 1 }, { "cnt", Form::Byte, 1 },
                                                                          { "num", Form::Byte, 1 }, { "data", Form::BytesRest, 0 } },
                                                                                                                   AllRequired, Answer::Result, {} },
    { FrCommand::ReadFiscalTag,           "read fiscal tag",            { { "tag", Form::Uint16Le, 2 }, { "num", Form::Byte, 1 } },
                                                                                                                   AllRequired, Answer::Result,
                                                                                                                   { { "cnt", Form::Byte, 1 }, { "data", Form::BytesRest, 0 } } },
    { FrCommand::OpenTagBlock,            "open tag block",             { { "flags", Form::Byte, 1 } },            AllRequired, Answer::Result, {} },
    { FrCommand::PositionWithTagBlock,    "position with tag block",    PositionParameters,                        AllRequired, Answer::Result, {} },
};

// The registers whose value is a map, with the order and form of its values. Every
// other register's value is written by its type (see registerValue).
struct RegisterLayout
{
    int number;
    QVector<Field> fields;
};

const RegisterLayout RegisterLayouts[] = {
    { 18, { { "open", Form::Byte, 1 }, { "closed", Form::DateTime, 6 } } },
    { 19, { { "mode", Form::Byte, 1 }, { "submode", Form::Byte, 1 }, { "state", Form::Byte, 1 },
            { "num", Form::Bcd, 3 }, { "docNum", Form::Bcd, 5 } } },
    { 20, { { "sum", Form::Money, 7 }, { "balance", Form::Money, 7 }, { "renting", Form::Money, 7 } } },
    { 23, { { "model", Form::Byte, 1 }, { "ver", Form::Bcd, 1 }, { "subver", Form::Bcd, 1 } } },
    { 24, { { "chars", Form::Bcd, 2 }, { "pxs", Form::Bcd, 2 } } },
    { 26, { { "cur", Form::Byte, 1 }, { "av", Form::Byte, 1 } } },
    { 27, { { "date", Form::Date, 3 }, { "cycle", Form::Bcd, 2 }, { "inn", Form::Text, 12 },
            { "regNumber", Form::Text, 20 } } },
    { 28, {} },
    { 38, { { "flags", Form::Byte, 1 }, { "volt", Form::Bcd, 2 }, { "acc", Form::Byte, 1 } } },
    { 41, {} },
    { 42, {} },
};
// clang-format on

const Descriptor *descriptor(quint8 code)
{
    for (const Descriptor &d : Descriptors) {
        if (d.code == code)
            return &d;
    }
    return nullptr;
}

const RegisterLayout *registerLayout(int number)
{
    for (const RegisterLayout &layout : RegisterLayouts) {
        if (layout.number == number)
            return &layout;
    }
    return nullptr;
}

bool isRest(Form form)
{
    return form == Form::BcdRest || form == Form::TextRest || form == Form::BytesRest
           || form == Form::JsonRest || form == Form::CellRest;
}

bool readBcd(const QByteArray &bytes, quint64 &value)
{
    bool ok = false;
    value = qtkit::BCD::bcd2int(bytes, &ok);
    return ok;
}

quint64 bytesBigEndian(const QByteArray &bytes)
{
    quint64 value = 0;
    for (char b : bytes)
        value = value << 8 | uchar(b);
    return value;
}

bool isMoneyMap(const QVariant &value)
{
    if (value.type() != QVariant::Map)
        return false;
    const QVariantMap map = value.toMap();
    return map.size() == 2 && map.contains(QStringLiteral("scale"))
           && map.contains(QStringLiteral("value"));
}

qint64 minorUnits(const QVariant &value, unsigned scale)
{
    qtkit::FixNumber number(scale);
    number.setMap(value.toMap());
    return number.rescaled(scale).value();
}

// The table cell that "table" and "col" of a table command name, if there is one.
const TableField *cellOf(const QVariantMap &data)
{
    const TableSchema *schema = TableSchema::byNumber(data.value(QStringLiteral("table")).toInt());
    return schema ? schema->field(data.value(QStringLiteral("col")).toInt()) : nullptr;
}

QVariant decodeCell(const TableField *cell, const QByteArray &bytes)
{
    // A value that does not fit its cell is passed on as nothing at all, so that the
    // table refuses it.
    if (!cell || bytes.size() > cell->size)
        return QVariant();
    switch (cell->type) {
    case TableCellType::Bcd: {
        quint64 value = 0;
        return readBcd(bytes, value) ? QVariant(value) : QVariant();
    }
    case TableCellType::Binary:
        return QVariant(bytesBigEndian(bytes));
    case TableCellType::Text:
        return VornText::fromDevice(bytes);
    case TableCellType::Bytes:
        return bytes;
    }
    return QVariant();
}

QByteArray encodeCell(const TableField *cell, const QVariant &value)
{
    if (!cell)
        return QByteArray();
    switch (cell->type) {
    case TableCellType::Bcd:
        return VornValueFormatter::valueToVorn(value, VornValueFormatter::Bcd, cell->size);
    case TableCellType::Binary:
        return VornValueFormatter::valueToVorn(value, VornValueFormatter::Binary, cell->size);
    case TableCellType::Text:
        // Without padding: clients compare the text as it comes.
        return VornText::toDevice(value.toString());
    case TableCellType::Bytes:
        return value.toByteArray();
    }
    return QByteArray();
}

QByteArray bcdByte(int value)
{
    return VornValueFormatter::valueToVorn(value, VornValueFormatter::Bcd, 1);
}

QByteArray encodeDate(const QDate &date)
{
    if (!date.isValid())
        return QByteArray(3, '\0');
    return bcdByte(date.day()) + bcdByte(date.month()) + bcdByte(date.year() % 100);
}

QByteArray encodeTime(const QTime &time)
{
    if (!time.isValid())
        return QByteArray(3, '\0');
    return bcdByte(time.hour()) + bcdByte(time.minute()) + bcdByte(time.second());
}

void insertValue(QVariantMap &data, const char *key, const QVariant &value)
{
    const QString path = QString::fromLatin1(key);
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        data.insert(path, value);
        return;
    }
    const QString parent = path.left(slash);
    QVariantMap inner = data.value(parent).toMap();
    inner.insert(path.mid(slash + 1), value);
    data.insert(parent, inner);
}

// Reads one field at pos; false with the refusing result code when the bytes do not fit.
bool decodeField(const Field &field, const QByteArray &bytes, int &pos, QVariantMap &data,
                 FrCmd::Result &error)
{
    const int size = isRest(field.form) ? bytes.size() - pos : field.size;
    const QByteArray raw = bytes.mid(pos, size);
    pos += size;
    const char *key = field.key;
    quint64 number = 0;

    switch (field.form) {
    case Form::Byte:
        insertValue(data, key, uint(uchar(raw.at(0))));
        return true;
    case Form::ZeroFlag:
        insertValue(data, key, raw.at(0) == '\0');
        return true;
    case Form::Bcd:
        if (!readBcd(raw, number)) {
            error = FrResult::WrongFormat;
            return false;
        }
        insertValue(data, key, number <= 0xFFFFFFFFu ? QVariant(uint(number)) : QVariant(number));
        return true;
    case Form::BcdRest:
        if (!readBcd(raw, number) || number > 0xFFFFFFFFu) {
            error = FrResult::WrongFormat;
            return false;
        }
        insertValue(data, key, uint(number));
        return true;
    case Form::Money:
    case Form::Quantity:
        if (!readBcd(raw, number)) {
            error = FrResult::WrongFormat;
            return false;
        }
        insertValue(
                data, key,
                qtkit::FixNumber(field.form == Form::Money ? 100 : 1000, qint64(number)).toMap());
        return true;
    case Form::Date: {
        quint64 day = 0, month = 0, year = 0;
        const bool ok = readBcd(raw.mid(0, 1), day) && readBcd(raw.mid(1, 1), month)
                        && readBcd(raw.mid(2, 1), year);
        insertValue(data, key, ok ? QDate(2000 + int(year), int(month), int(day)) : QDate());
        return true;
    }
    case Form::Time: {
        quint64 hour = 0, minute = 0, second = 0;
        const bool ok = readBcd(raw.mid(0, 1), hour) && readBcd(raw.mid(1, 1), minute)
                        && readBcd(raw.mid(2, 1), second);
        insertValue(data, key, ok ? QTime(int(hour), int(minute), int(second)) : QTime());
        return true;
    }
    case Form::Text:
    case Form::TextRest:
        insertValue(data, key, VornText::fromDevice(raw));
        return true;
    case Form::BytesRest:
        insertValue(data, key, raw);
        return true;
    case Form::JsonRest: {
        if (raw.isEmpty())
            return true;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(raw, &parseError);
        if (!document.isObject()) {
            error = FrResult::WrongFormat;
            return false;
        }
        insertValue(data, key, document.object().toVariantMap());
        return true;
    }
    case Form::CellRest:
        insertValue(data, key, decodeCell(cellOf(data), raw));
        return true;
    case Form::Uint16Le:
        insertValue(data, key, uint(uchar(raw.at(0))) | uint(uchar(raw.at(1))) << 8);
        return true;
    case Form::Uint16Be:
    case Form::Uint32Be:
        insertValue(data, key, uint(bytesBigEndian(raw)));
        return true;
    case Form::DateTime:
    case Form::SignedHours:
    case Form::Skip:
        return true;
    }
    return true;
}

QByteArray encodeField(const Field &field, const QVariant &value)
{
    switch (field.form) {
    case Form::Byte:
        return VornValueFormatter::valueToVorn(value, VornValueFormatter::Binary, 1);
    case Form::Bcd:
        return VornValueFormatter::valueToVorn(value, VornValueFormatter::Bcd, field.size);
    case Form::Money:
    case Form::Quantity: {
        const qint64 units = minorUnits(value, field.form == Form::Money ? 100 : 1000);
        return VornValueFormatter::valueToVorn(qMax<qint64>(units, 0), VornValueFormatter::Bcd,
                                               field.size);
    }
    case Form::Date:
        return encodeDate(value.toDate());
    case Form::Time:
        return encodeTime(value.toTime());
    case Form::DateTime: {
        const QDateTime dt = value.toDateTime();
        return encodeDate(dt.date()) + encodeTime(dt.time());
    }
    case Form::Text:
        return VornValueFormatter::valueToVorn(value, VornValueFormatter::Text, field.size);
    case Form::TextRest:
        return VornText::toDevice(value.toString());
    case Form::BytesRest:
        return value.toByteArray();
    case Form::SignedHours: {
        const int hours = value.toInt();
        return QByteArray(1, hours < 0 ? '\1' : '\0') + bcdByte(qAbs(hours));
    }
    case Form::ZeroFlag:
    case Form::BcdRest:
    case Form::JsonRest:
    case Form::CellRest:
    case Form::Uint16Le:
    case Form::Uint16Be:
    case Form::Uint32Be:
    case Form::Skip:
        break;
    }
    return QByteArray();
}

QByteArray encodeFields(const QVector<Field> &fields, const QVariantMap &values)
{
    QByteArray bytes;
    for (const Field &field : fields)
        bytes += encodeField(field, values.value(QString::fromLatin1(field.key)));
    return bytes;
}

// A register's value: a map in the register's layout, else by the value's type.
QByteArray registerValue(int number, const QVariant &value)
{
    if (isMoneyMap(value))
        return encodeField({nullptr, Form::Money, 7}, value);
    if (const RegisterLayout *layout = registerLayout(number))
        return encodeFields(layout->fields, value.toMap());
    switch (static_cast<int>(value.type())) {
    case QMetaType::Bool:
        return encodeField({nullptr, Form::Byte, 1}, value);
    case QMetaType::Int:
    case QMetaType::UInt:
        return encodeField({nullptr, Form::Bcd, 5}, value);
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return encodeField({nullptr, Form::Bcd, 8}, value);
    case QMetaType::QDate:
        return encodeDate(value.toDate());
    case QMetaType::QDateTime:
        return encodeField({nullptr, Form::DateTime, 6}, value);
    case QMetaType::QString:
        return VornText::toDevice(value.toString());
    default:
        qWarning() << "Register" << number << "has a value of no known form:" << value;
        return QByteArray();
    }
}

QByteArray deviceType()
{
    constexpr char Protocol = 3;
    constexpr char TypeRegister = 1;
    QByteArray bytes;
    bytes.append('\0');
    bytes.append(Protocol);
    bytes.append(TypeRegister);
    bytes.append(char(VornValueFormatter::kktModel()));
    bytes.append(2, '\0');
    bytes.append(VornValueFormatter::kktVersionBytes());
    bytes.append(VornText::toDevice(VornValueFormatter::kktName()));
    return bytes;
}

const QByteArray ResultPrefix("U\0", 2);

} // namespace

bool FrCommandCodec::isKnown(quint8 code)
{
    return descriptor(code) != nullptr;
}

FrCmd::Result FrCommandCodec::decode(quint8 code, const QByteArray &parameters, QVariantMap &data)
{
    data.clear();
    const Descriptor *d = descriptor(code);
    if (!d)
        return FrResult::UnknownCommand;

    const int required = d->required == AllRequired ? d->parameters.size() : d->required;
    int pos = 0;
    for (int i = 0; i < d->parameters.size(); ++i) {
        const Field &field = d->parameters.at(i);
        if (pos == parameters.size() && i >= required && !isRest(field.form))
            break;
        // A field that takes the remaining bytes still needs its first `size` of them.
        if (pos + field.size > parameters.size())
            return FrResult::WrongLength;
        FrCmd::Result error = 0;
        if (!decodeField(field, parameters, pos, data, error))
            return error;
    }
    return pos == parameters.size() ? FrCmd::Result(0) : FrResult::WrongLength;
}

QByteArray FrCommandCodec::answer(const FrCmd &cmd)
{
    if (cmd.result() != 0)
        return errorAnswer(cmd.result());
    const Descriptor *d = descriptor(cmd.code());
    if (!d)
        return ResultPrefix;

    const QVariantMap result = cmd.resultData();
    switch (d->answer) {
    case Answer::Result:
        return ResultPrefix + encodeFields(d->answerFields, result);
    case Answer::StateCode:
        return QByteArray(1, FrResult::ResultMarker) + encodeFields(d->answerFields, result);
    case Answer::Cash:
        return QByteArray(1, 'M') + encodeField({nullptr, Form::Money, 7}, result);
    case Answer::State:
        return QByteArray(1, 'D') + VornValueFormatter::stateData();
    case Answer::Version:
        VornValueFormatter::refresh();
        return ResultPrefix + VornValueFormatter::kktVersionBytes();
    case Answer::DeviceType:
        VornValueFormatter::refresh();
        return deviceType();
    case Answer::TableCell:
        return ResultPrefix + encodeCell(cellOf(cmd.data()), result.value(QStringLiteral("val")));
    case Answer::Register:
        return ResultPrefix
               + registerValue(result.value(QStringLiteral("r")).toInt(),
                               result.value(QStringLiteral("val")));
    }
    return ResultPrefix;
}

QByteArray FrCommandCodec::errorAnswer(FrCmd::Result result)
{
    return QByteArray(1, FrResult::ResultMarker) + char(result) + '\0';
}

} // namespace core
