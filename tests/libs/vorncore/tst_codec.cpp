/*
 * Checks both directions of the register's wire protocol against the configurator that talks to
 * it. Command bytes, some written out by hand and some produced by the configurator's own
 * FrCommandsController, go through FrCommandCodec::decode and must give the parameter map the
 * executors and the check model read. In the other direction, commands with a result go through
 * FrCommandCodec::answer, and the bytes are compared literally or parsed back with the
 * configurator's answer classes. Most tests are table driven, one row per layout.
 * VornValueFormatter keeps static state, so a test that depends on its formatter, model, name or
 * version sets these first.
 */
#include "vorncore/frcommandcodec.h"
#include "vorncore/ivornvalueformatterimpl.h"
#include "vorncore/vorntext.h"
#include "vorncore/vornvalueformatter.h"

#include "protocol/frcommandscontroller.h"
#include "protocol/frdataanswer.h"
#include "protocol/frsimpleanswer.h"
#include "protocol/frstate.h"
#include "protocol/frtlv.h"
#include "protocol/frtypeanswer.h"
#include "protocol/frversionanswer.h"
#include "settings/frportsettings.h"

#include "taxpapers/checkdiscount.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/fiscaldocpropertybase.h"
#include "taxpapers/fiscaldocpropertyfragment.h"
#include "taxpapers/fiscaldocpropertytransportbuffer.h"

#include "qtkit/bcd.h"
#include "qtkit/fixnumber.h"
#include "vornframe/frprotocol.h"

#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <functional>

using namespace core;
using Operation = std::function<void(FrCommandsController &)>;
// Lets a std::function be stored in a QVariant, which the "operation" column and its QFETCH need.
// The macro specialises a Qt template, so it has to stand at global scope and cannot move into the
// anonymous namespace below.
Q_DECLARE_METATYPE(Operation)

namespace {

// Builds the map form in which sums travel between codec and executors. The argument counts
// hundredths, so money(15000) is 150.00 and money(1) is 0.01. The qint64 parameter lets rows pass
// plain literals where a direct FixNumber call spells out the cast.
QVariantMap money(qint64 hundredths)
{
    return qtkit::FixNumber(100, hundredths).toMap();
}

// fromHex skips characters that are not hex digits, so a misspelt digit shortens the array instead
// of failing. Count the bytes when adding a row that depends on length.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The 103 parameter bytes of a position as the configurator lays them out.
QByteArray positionBytes()
{
    // Offsets from the start: flags 0, name 1-64, price 65-70, quantity 71-75, sum marker 76,
    // surcharge marker 77, discount value 78-83, tax 84, section 85, barcode 86-101, closing byte
    // 102. The length rows in refusesBadParameters_data cut or extend this array by one byte, so
    // its size must stay exactly 103.
    QByteArray bytes;
    bytes += '\0';
    // The name field is padded with zero bytes to 64. leftJustified does not cut by default, so a
    // name encoding to more than 64 bytes would push all later fields out of place.
    bytes += VornText::toDevice(QStringLiteral("Хлеб")).leftJustified(64, '\0');
    bytes += hex("000000001550"); // price 15.50
    bytes += hex("0000002000"); // quantity 2.000
    // Both markers run opposite to the decoded keys: 1 here gives percent = false, and 0 in the
    // next byte gives isDiscount = true.
    bytes += '\1'; // a sum, not a percentage
    bytes += '\0'; // a discount, not a surcharge
    bytes += hex("000000000100"); // 1.00
    // Tax and section are neighbouring single bytes. They carry different values, so a decoder
    // that swapped them would be caught.
    bytes += '\3'; // tax
    bytes += '\2'; // section
    bytes += QByteArray("4600000000001").leftJustified(16, '\0');
    // This byte has no key in the decoded map. It still counts towards the length, and without it
    // the position is refused as too short.
    bytes += '\0';
    return bytes;
}

// Text as the configurator's pages encode it for the register.
QByteArray cp866(const QString &text)
{
    // Encodes through Qt's codec and not through VornText, so the rows built with it check the
    // decoder's text handling independently of VornText::toDevice.
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

// The command code and parameters that the configurator's command controller sends for
// one operation, without the task-buffer prefix of the add request (C1 02 tid 00 00).
QByteArray sentCommand(const Operation &operation)
{
    // The operation runs against a fresh controller and must emit its signal before it returns,
    // because the spy is read straight away and no event loop runs. The bytes are the signal's
    // second argument, and mid(5) drops the five prefix bytes so that the command code comes
    // first. No signal, or more than one, gives an empty array, which the caller treats as a
    // failure.
    FrCommandsController controller;
    QSignalSpy sent(&controller, &FrCommandsController::needSendCommand);
    operation(controller);
    return sent.count() == 1 ? sent.at(0).at(1).toByteArray().mid(5) : QByteArray();
}

// Compares the way the executors read the parameters: numbers as numbers, the rest as values.
void verifyDecoded(const QVariantMap &data, const QVariantMap &expected)
{
    // Maps keep their keys sorted, so this finds missing and surplus parameters whatever order the
    // decoder inserted them in. A failing QCOMPARE returns from this helper alone: the row is
    // marked failed, but the calling test runs on.
    QCOMPARE(data.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant actual = data.value(it.key());
        // The branch follows the type of the expected value, not of the decoded one. An expected
        // 1u therefore accepts 1 in whatever integer type the decoder chose, while maps, bytes,
        // flags, texts, dates and times are compared as variants. Numbers inside a nested map take
        // part in the comparison of that map and do not reach the number branch.
        if (it.value().type() == QVariant::Map || it.value().type() == QVariant::ByteArray
            || it.value().type() == QVariant::Bool || it.value().type() == QVariant::String
            || it.value().type() == QVariant::Date || it.value().type() == QVariant::Time)
            QCOMPARE(actual, it.value());
        else
            QCOMPARE(actual.toULongLong(), it.value().toULongLong());
    }
}

// Stands in for the service's source of the state record, with a recognisable fill and a count of
// refresh requests.
class StubFormatterImpl : public IVornValueFormatterImpl
{
public:
    // Twenty-nine bytes is the length of the state record without its leading 'D'.
    // coreBuiltAnswers expects the same length in zeros when no implementation is set.
    QByteArray stateData() override { return QByteArray(29, '\x11'); }
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

} // namespace

// Qt Test runs the private slots in declaration order, and a slot with the suffix _data fills the
// table for the slot of the same name, which then runs once per row. Both names must change
// together, or the test finds no data to fetch.
class CodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesTheConfiguratorsLayouts_data();
    void decodesTheConfiguratorsLayouts();
    void decodesWhatTheConfiguratorSends_data();
    void decodesWhatTheConfiguratorSends();
    void checkModelReadsTheParameters();
    void refusesBadParameters_data();
    void refusesBadParameters();
    void badDatesAndTimesReachTheExecutorInvalid();
    void answersCarryTheResultMap_data();
    void answersCarryTheResultMap();
    void errorAnswerIsUCodeZero();
    void coreBuiltAnswers();
    void answersAsTheConfiguratorReadsThem();
    void valueToVornKeepsItsWidth_data();
    void valueToVornKeepsItsWidth();
    void versionBytesFromTheVersionText_data();
    void versionBytesFromTheVersionText();
};

// Spells the parameter bytes out by hand, without the command code, so the layouts are fixed
// independently of the controller. Integers differ by command: some are BCD, some big-endian
// binary, and fiscal tag numbers are little-endian.
void CodecTest::decodesTheConfiguratorsLayouts_data()
{
    // QFETCH needs the exact column type, which is why the command constants are converted to int
    // in each row.
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QVariantMap>("expected");

    // The mode is one byte and the password four BCD bytes, so 00 00 00 58 reads as 58 and not as
    // 0x58, which would be 88.
    QTest::newRow("enter mode") << int(FrCommand::EnterMode) << hex("0100000058")
                                << QVariantMap {{QStringLiteral("mode"), 1u},
                                                {QStringLiteral("password"), 58u}};
    QTest::newRow("exit mode") << int(FrCommand::ExitMode) << QByteArray() << QVariantMap();
    QTest::newRow("state") << int(FrCommand::DeviceState) << QByteArray() << QVariantMap();
    // One byte of flags, one of payment type, then five BCD bytes in hundredths: 00 00 01 50 00 is
    // 15000, or 150.00.
    QTest::newRow("close check 150.00") << int(FrCommand::CloseCheck) << hex("00010000015000")
                                        << QVariantMap {{QStringLiteral("flags"), 0u},
                                                        {QStringLiteral("type"), 1u},
                                                        {QStringLiteral("sum"), money(15000)}};
    QTest::newRow("payment") << int(FrCommand::Payment) << hex("00020000000250")
                             << QVariantMap {{QStringLiteral("flags"), 0u},
                                             {QStringLiteral("type"), 2u},
                                             {QStringLiteral("sum"), money(250)}};
    // The cash commands have no type byte, so the five bytes of the sum follow the flags directly.
    QTest::newRow("cash in 0.01") << int(FrCommand::CashIn) << hex("000000000001")
                                  << QVariantMap {{QStringLiteral("flags"), 0u},
                                                  {QStringLiteral("sum"), money(1)}};
    QTest::newRow("cash out") << int(FrCommand::CashOut) << hex("000000010000")
                              << QVariantMap {{QStringLiteral("flags"), 0u},
                                              {QStringLiteral("sum"), money(10000)}};
    // Day, month and a two-digit year, all BCD: 25 03 18 is 25 March 2018. The state record
    // further down stores its date the other way round, with the year first.
    QTest::newRow("set date") << int(FrCommand::SetDate) << hex("250318")
                              << QVariantMap {{QStringLiteral("date"), QDate(2018, 3, 25)}};
    QTest::newRow("set time") << int(FrCommand::SetTime) << hex("090507")
                              << QVariantMap {{QStringLiteral("time"), QTime(9, 5, 7)}};
    // The sign and the hours are separate bytes. Sign 0 means plus; the answer table shows 1 for
    // minus.
    QTest::newRow("time zone") << int(FrCommand::SetTimeZone) << hex("0003")
                               << QVariantMap {{QStringLiteral("sign"), 0u},
                                               {QStringLiteral("h"), 3u}};
    QTest::newRow("read time zone")
            << int(FrCommand::ReadTimeZone) << QByteArray() << QVariantMap();
    // The number is four bytes of big-endian binary: 00 00 01 02 is 1 * 256 + 2 = 258. Document
    // numbers are BCD, where the same digits would read as 102.
    QTest::newRow("registration report 258")
            << int(FrCommand::BuildRegistrationReport) << hex("00000102")
            << QVariantMap {{QStringLiteral("number"), 258u}};
    // The tag comes low byte first: F0 03 is 0x03F0 = 1008. The last byte is the block number.
    QTest::newRow("read tag 1008")
            << int(FrCommand::ReadFiscalTag) << hex("F00300")
            << QVariantMap {{QStringLiteral("tag"), 1008u}, {QStringLiteral("num"), 0u}};
    // Three bytes of flags, block count and block number precede the tag data, which is passed on
    // untouched. Inside it 1F 04 is tag 0x041F = 1055, 01 00 the length 1, and 01 the value.
    QTest::newRow("tag block") << int(FrCommand::FiscalTagFragment) << hex("0001001F04010001")
                               << QVariantMap {{QStringLiteral("flags"), 0u},
                                               {QStringLiteral("cnt"), 1u},
                                               {QStringLiteral("num"), 0u},
                                               {QStringLiteral("data"), hex("1F04010001")}};
    // Table is one byte, row two bytes with the high one first, column one byte: 02, 00 01, 5B
    // gives 2, 1 and 91.
    QTest::newRow("read cell") << int(FrCommand::ReadTableCell) << hex("0200015B")
                               << QVariantMap {{QStringLiteral("table"), 2u},
                                               {QStringLiteral("row"), 1u},
                                               {QStringLiteral("col"), 91u}};
    // From the fifth byte on comes the cell's value, and its encoding depends on the cell
    // addressed. Column 91 of table 2 is BCD, so 33 33 is 3333, while the next two rows read a
    // binary number and a text from other columns of the same table.
    QTest::newRow("write port, two BCD bytes")
            << int(FrCommand::WriteTableCell) << hex("0200015B3333")
            << QVariantMap {{QStringLiteral("table"), 2u},
                            {QStringLiteral("row"), 1u},
                            {QStringLiteral("col"), 91u},
                            {QStringLiteral("val"), 3333ull}};
    // Four bytes taken as one big-endian number, with no BCD check: C0 could never pass as a pair
    // of decimal digits.
    QTest::newRow("write ip") << int(FrCommand::WriteTableCell) << hex("02000158C0A80001")
                              << QVariantMap {{QStringLiteral("table"), 2u},
                                              {QStringLiteral("row"), 1u},
                                              {QStringLiteral("col"), 88u},
                                              {QStringLiteral("val"), 0xC0A80001ull}};
    QTest::newRow("write interface text")
            << int(FrCommand::WriteTableCell) << hex("0200016F67736D")
            << QVariantMap {{QStringLiteral("table"), 2u},
                            {QStringLiteral("row"), 1u},
                            {QStringLiteral("col"), 111u},
                            {QStringLiteral("val"), QStringLiteral("gsm")}};
    // Text cells accept two spellings of an empty value: a single zero byte, as here, and no value
    // bytes at all, as in the next row. Both have to decode to an empty string, with the key val
    // present.
    QTest::newRow("write empty user name as a zero byte")
            << int(FrCommand::WriteTableCell) << hex("1100020100")
            << QVariantMap {{QStringLiteral("table"), 17u},
                            {QStringLiteral("row"), 2u},
                            {QStringLiteral("col"), 1u},
                            {QStringLiteral("val"), QString()}};
    QTest::newRow("write empty access point") << int(FrCommand::WriteTableCell) << hex("11000101")
                                              << QVariantMap {{QStringLiteral("table"), 17u},
                                                              {QStringLiteral("row"), 1u},
                                                              {QStringLiteral("col"), 1u},
                                                              {QStringLiteral("val"), QString()}};
    // The register number is binary: 0x31 is 49. The keys p1 and p2 are absent when their bytes
    // are not sent, which the key comparison in verifyDecoded enforces.
    QTest::newRow("read register 49") << int(FrCommand::ReadRegister) << hex("31")
                                      << QVariantMap {{QStringLiteral("r"), 49u}};
    QTest::newRow("read register with parameters") << int(FrCommand::ReadRegister) << hex("130102")
                                                   << QVariantMap {{QStringLiteral("r"), 19u},
                                                                   {QStringLiteral("p1"), 1u},
                                                                   {QStringLiteral("p2"), 2u}};
    QTest::newRow("version") << int(FrCommand::Version) << hex("01")
                             << QVariantMap {{QStringLiteral("type"), 1u}};
    QTest::newRow("device type") << int(FrCommand::DeviceType) << QByteArray() << QVariantMap();
    QTest::newRow("open check") << int(FrCommand::OpenCheck) << hex("0001")
                                << QVariantMap {{QStringLiteral("flags"), 0u},
                                                {QStringLiteral("type"), 1u}};
    // Opening a shift puts a flags byte before the text. Printing a line, in the next row, does
    // not, so its first byte already belongs to the text.
    QTest::newRow("open shift") << int(FrCommand::OpenShift)
                                << (hex("00") + VornText::toDevice(QStringLiteral("Смена")))
                                << QVariantMap {{QStringLiteral("flags"), 0u},
                                                {QStringLiteral("text"), QStringLiteral("Смена")}};
    QTest::newRow("print line") << int(FrCommand::PrintText)
                                << VornText::toDevice(QStringLiteral("Итог"))
                                << QVariantMap {{QStringLiteral("text"), QStringLiteral("Итог")}};
    QTest::newRow("x report") << int(FrCommand::ReportWithoutClearing) << hex("02")
                              << QVariantMap {{QStringLiteral("type"), 2u}};
    // The first byte selects the storage command and the rest is its data. With nothing after it
    // the key data is still present, holding an empty array.
    QTest::newRow("fs read") << int(FrCommand::ReadFiscalStorage) << hex("41")
                             << QVariantMap {{QStringLiteral("sub"), 0x41u},
                                             {QStringLiteral("data"), QByteArray()}};
    QTest::newRow("document by number") << int(FrCommand::DocumentByNumber) << hex("0123")
                                        << QVariantMap {{QStringLiteral("number"), 123u}};
    QTest::newRow("document tlv") << int(FrCommand::DocumentByNumberInTags) << hex("0007")
                                  << QVariantMap {{QStringLiteral("number"), 7u}};
    // Document numbers may take any of the widths shown, from two bytes upwards, and leading zeros
    // do not count against the 32-bit limit. The limit applies to the value, not to the number of
    // bytes.
    QTest::newRow("document number in more bytes, leading zeros")
            << int(FrCommand::DocumentByNumber) << hex("0000000000000123")
            << QVariantMap {{QStringLiteral("number"), 123u}};
    // 4294967295 is the largest unsigned 32-bit number and takes five BCD bytes. One more is
    // refused, see the row for numbers beyond 32 bits.
    QTest::newRow("largest document number")
            << int(FrCommand::DocumentByNumberInTags) << hex("4294967295")
            << QVariantMap {{QStringLiteral("number"), 4294967295u}};
    // Two BCD bytes exactly. Unlike a document number, the factory number may not be padded: 00 00
    // 12 34 is refused for its length.
    QTest::newRow("factory number") << int(FrCommand::FactoryNumber) << hex("1234")
                                    << QVariantMap {{QStringLiteral("number"), 1234u}};
    QTest::newRow("activation") << int(FrCommand::Activation) << hex("01")
                                << QVariantMap {{QStringLiteral("preview"), 1u}};
    QTest::newRow("finish ticket") << int(FrCommand::FinishTicket) << QByteArray() << QVariantMap();
    // The discount of a position is a map of its own under one key, while the separate discount
    // commands below put the same three values at the top level.
    QTest::newRow("position") << int(FrCommand::RegisterPosition) << positionBytes()
                              << QVariantMap {{QStringLiteral("flags"), 0u},
                                              {QStringLiteral("name"), QStringLiteral("Хлеб")},
                                              {QStringLiteral("price"), money(1550)},
                                              {QStringLiteral("quantity"),
                                               qtkit::FixNumber(1000, qint64(2000)).toMap()},
                                              {QStringLiteral("discount"),
                                               QVariantMap {{QStringLiteral("percent"), false},
                                                            {QStringLiteral("isDiscount"), true},
                                                            {QStringLiteral("value"), money(100)}}},
                                              {QStringLiteral("tax"), 3u},
                                              {QStringLiteral("section"), 2u},
                                              {QStringLiteral("barcode"),
                                               QStringLiteral("4600000000001")}};
    // Flags, type, sum marker and surcharge marker are all zero here, which makes this a discount
    // in percent. The value has five bytes, against six within a position: 00 00 00 99 98 is
    // 99.98.
    QTest::newRow("check discount, percent")
            << int(FrCommand::CheckDiscount)
            << hex("00000000"
                   "0000009998")
            << QVariantMap {{QStringLiteral("flags"), 0u},
                            {QStringLiteral("type"), 0u},
                            {QStringLiteral("percent"), true},
                            {QStringLiteral("isDiscount"), true},
                            {QStringLiteral("value"), money(9998)}};
    // The third byte, 1, makes the value a sum and the fourth, 1, a surcharge, so both decoded
    // flags are false. The value is 1.50.
    QTest::newRow("position surcharge, sum") << int(FrCommand::PositionDiscount)
                                             << hex("00010101"
                                                    "0000000150")
                                             << QVariantMap {{QStringLiteral("flags"), 0u},
                                                             {QStringLiteral("type"), 1u},
                                                             {QStringLiteral("percent"), false},
                                                             {QStringLiteral("isDiscount"), false},
                                                             {QStringLiteral("value"), money(150)}};
    // The parameters are JSON text, and the parsed object goes whole under the key document, with
    // its own lists and maps kept as nested variants.
    QTest::newRow("print document")
            << int(FrCommand::PrintDocument)
            << QByteArray(R"({"data":{"lines":["A",{"tag":1008,"value":"x"}]}})")
            << QVariantMap {
                       {QStringLiteral("document"),
                        QVariantMap {
                                {QStringLiteral("data"),
                                 QVariantMap {
                                         {QStringLiteral("lines"),
                                          QVariantList {QStringLiteral("A"),
                                                        QVariantMap {{QStringLiteral("tag"), 1008},
                                                                     {QStringLiteral("value"),
                                                                      QStringLiteral("x")}}}}}}}}};
    // No bytes is a valid command and decodes to an empty map with no document key. It is not
    // treated as malformed JSON.
    QTest::newRow("print document without one")
            << int(FrCommand::PrintDocument) << QByteArray() << QVariantMap();
}

void CodecTest::decodesTheConfiguratorsLayouts()
{
    QFETCH(int, code);
    QFETCH(QByteArray, parameters);
    QFETCH(QVariantMap, expected);

    QVariantMap data;
    // Zero is the result for success. It is checked before the map, so a refused row reports its
    // result code and not a list of missing keys.
    QCOMPARE(int(FrCommandCodec::decode(quint8(code), parameters, data)), 0);
    verifyDecoded(data, expected);
}

// Here the bytes come from the configurator's controller, so a row fails when controller and codec
// disagree about a layout, even if each is consistent with itself.
void CodecTest::decodesWhatTheConfiguratorSends_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");
    // The parameters as the page that calls the operation means them.
    QTest::addColumn<QVariantMap>("expected");

    // Typed parameters do the conversions the table needs: a lambda becomes an Operation and a
    // command constant an int. Streaming either one directly would give QTest a type that does not
    // match its column.
    auto row = [](const char *name, Operation operation, int code, const QVariantMap &expected) {
        QTest::newRow(name) << operation << code << expected;
    };
    const QVariantMap none;
    // Describes the same goods as positionBytes, but with a discount of 5.00 percent in place of a
    // sum of 1.00.
    const QVariantMap breadWithDiscount {
            {QStringLiteral("flags"), 0u},
            {QStringLiteral("name"), QStringLiteral("Хлеб")},
            {QStringLiteral("price"), money(1550)},
            {QStringLiteral("quantity"), qtkit::FixNumber(1000, qint64(2000)).toMap()},
            {QStringLiteral("discount"), QVariantMap {{QStringLiteral("percent"), true},
                                                      {QStringLiteral("isDiscount"), true},
                                                      {QStringLiteral("value"), money(500)}}},
            {QStringLiteral("tax"), 3u},
            {QStringLiteral("section"), 2u},
            {QStringLiteral("barcode"), QStringLiteral("4600000000001")}};
    QVariantMap breadWithSurcharge = breadWithDiscount;
    // insert replaces the value already stored under the key, so the copy differs in its discount
    // alone: a surcharge given as a sum of 1.20.
    breadWithSurcharge.insert(QStringLiteral("discount"),
                              QVariantMap {{QStringLiteral("percent"), false},
                                           {QStringLiteral("isDiscount"), false},
                                           {QStringLiteral("value"), money(120)}});

    row(
            "device state", [](FrCommandsController &c) { c.sendGetFrStateCommand(false); },
            FrCommand::DeviceState, none);
    row(
            "cash in drawer", [](FrCommandsController &c) { c.sendGetFrMoneyCommand(); },
            FrCommand::CashInDrawer, none);
    row(
            "shift totals", [](FrCommandsController &c) { c.sendGetFrCycleMoneyCommand(); },
            FrCommand::ShiftTotals, none);
    row("version", [](FrCommandsController &c) { c.sendGetFrVersionCommand(); }, FrCommand::Version,
        {{QStringLiteral("type"), 1u}});
    row(
            "device type", [](FrCommandsController &c) { c.sendGetFrDeviceTypeCommand(); },
            FrCommand::DeviceType, none);
    row(
            "print last check", [](FrCommandsController &c) { c.sendPrintLastCheckCommand(); },
            FrCommand::PrintLastCheck, none);
    // The expected password is the default, used when none is stored. That holds because the test
    // function deletes the settings file before each operation.
    row("mode entry, default password", [](FrCommandsController &c) { c.sendSetModeCommand(4); },
        FrCommand::EnterMode, {{QStringLiteral("mode"), 4u}, {QStringLiteral("password"), 58u}});
    row("mode entry, stored password",
        [](FrCommandsController &c) {
            // The password is stored when the row runs, not when the table is built, so it
            // survives the deletion of the settings file at the start of the row. Its eight digits
            // exactly fill the four BCD bytes of the command.
            FrPortSettings().setConnPassword(QStringLiteral("12345678"));
            c.sendSetModeCommand(1);
        },
        FrCommand::EnterMode,
        {{QStringLiteral("mode"), 1u}, {QStringLiteral("password"), 12345678u}});
    row(
            "mode exit", [](FrCommandsController &c) { c.sendModeExitCommand(); },
            FrCommand::ExitMode, none);
    row("read table cell", [](FrCommandsController &c) { c.sendFrReadTableCell(2, 1, 91); },
        FrCommand::ReadTableCell,
        {{QStringLiteral("table"), 2u}, {QStringLiteral("row"), 1u}, {QStringLiteral("col"), 91u}});
    row("write the port cell",
        [](FrCommandsController &c) {
            c.sendFrSaveTableCell(2, 1, 91, qtkit::BCD::int2bcd(3333, 4));
        },
        FrCommand::WriteTableCell,
        {{QStringLiteral("table"), 2u},
         {QStringLiteral("row"), 1u},
         {QStringLiteral("col"), 91u},
         {QStringLiteral("val"), 3333u}});
    // No bytes are given for the value; the final true goes with the zero byte that stands for an
    // empty text, which the codec must turn back into an empty string.
    row("write an empty text cell as a zero byte",
        [](FrCommandsController &c) { c.sendFrSaveTableCell(17, 2, 1, {}, true); },
        FrCommand::WriteTableCell,
        {{QStringLiteral("table"), 17u},
         {QStringLiteral("row"), 2u},
         {QStringLiteral("col"), 1u},
         {QStringLiteral("val"), QString()}});
    row("set date", [](FrCommandsController &c) { c.sendFrSetDateCommand(QDate(2018, 3, 25)); },
        FrCommand::SetDate, {{QStringLiteral("date"), QDate(2018, 3, 25)}});
    row("set time", [](FrCommandsController &c) { c.sendFrSetTimeCommand(QTime(9, 5, 7)); },
        FrCommand::SetTime, {{QStringLiteral("time"), QTime(9, 5, 7)}});
    row("set time zone", [](FrCommandsController &c) { c.sendFrTimezoneOffset(3); },
        FrCommand::SetTimeZone, {{QStringLiteral("sign"), 0u}, {QStringLiteral("h"), 3u}});
    row(
            "read time zone", [](FrCommandsController &c) { c.sendFrGetTimezoneOffset(); },
            FrCommand::ReadTimeZone, none);
    row("fiscal tag",
        [](FrCommandsController &c) {
            c.sendFrSetRekvCommand(FrTlv::build(1055, hex("01"), false));
        },
        FrCommand::FiscalTagFragment,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("cnt"), 1u},
         {QStringLiteral("num"), 0u},
         {QStringLiteral("data"), hex("1F04010001")}});
    // Every tag block the cash page builds, one 0xE8 each: the check's own tags, those of a
    // position with an agent and a supplier, of a correction check and of the commission.
    const auto rekv = [&row](const char *name, quint16 tag, const QByteArray &value) {
        // FrTlv::build with false puts three bytes for flags, count and number before the tag, as
        // its output for tag 1055 in the row above shows. With true it builds the child tags that
        // go inside another tag's value.
        const QByteArray block = FrTlv::build(tag, value, false);
        // The block is captured by value because the operation runs long after this function has
        // returned. The expected data is block.mid(3), which leaves out the three leading bytes
        // that the codec reports under their own keys.
        row(name, [block](FrCommandsController &c) { c.sendFrSetRekvCommand(block); },
            FrCommand::FiscalTagFragment,
            {{QStringLiteral("flags"), 0u},
             {QStringLiteral("cnt"), 1u},
             {QStringLiteral("num"), 0u},
             {QStringLiteral("data"), block.mid(3)}});
    };
    // Compound tags such as 1084 or 1224 carry their children one after another as their value, so
    // the results are simply joined with +.
    const auto child
            = [](quint16 tag, const QByteArray &value) { return FrTlv::build(tag, value, true); };
    rekv("1055 with no tax system chosen", 1055, hex("00"));
    rekv("1008 buyer", 1008, "buyer@example.com");
    rekv("1192 check's extra tag", 1192, cp866(QStringLiteral("Бланк 7")));
    rekv("1084 user's tag", 1084, child(1085, "A") + child(1086, "B"));
    rekv("1214 payment method", 1214, hex("04"));
    rekv("1212 payment subject", 1212, hex("04"));
    rekv("1222 agent kind", 1222, hex("04"));
    rekv("1223 payment agent", 1223, child(1073, "+72") + child(1074, "+73"));
    // The value of 1016 has ten digits and two trailing spaces, twelve characters in all. The
    // spaces must survive, since the test compares the finished property byte for byte.
    rekv("1223 bank payment agent", 1223,
         child(1073, "+72") + child(1026, "OP") + child(1075, "+71") + child(1005, "ADR")
                 + child(1016, "7700000000  ") + child(1044, "OPN"));
    rekv("1224 supplier", 1224,
         child(1225, cp866(QStringLiteral("Связь-Плюс"))) + child(1171, "+74"));
    // A child with no value keeps its tag and a length of zero. It has to come back from the
    // property unchanged and may not be dropped.
    rekv("1224 supplier without a phone", 1224,
         child(1225, cp866(QStringLiteral("Заём-Экспресс"))) + child(1171, QByteArray()));
    rekv("1226 supplier's INN", 1226, "500100732259");
    // The same case at the top level: a block of tag and zero length, with nothing behind it, must
    // still produce a property.
    rekv("1226 no supplier's INN", 1226, QByteArray());
    rekv("1197 unit", 1197, cp866(QStringLiteral("кг")));
    rekv("3005 one payment detail", 3005, cp866(QStringLiteral("Номер телефона\t9990001122")));
    // Each detail is a name and a value parted by a tab, and details are parted by line feeds. The
    // first one has an empty value, so a tab stands directly before a line feed.
    rekv("3005 payment details", 3005,
         cp866(QStringLiteral("Дата рождения\t\nДоговор\tD-1\nФамилия\tИванов")));
    rekv("1191 position's extra tag", 1191, "X-1");
    rekv("1173 correction by prescription", 1173, hex("01"));
    // Mixes text children with one of four binary bytes, so the parser has to go by the lengths
    // and cannot search for text boundaries.
    rekv("1174 correction basis", 1174,
         child(1177, cp866(QStringLiteral("Предписание"))) + child(1178, hex("80417a5a"))
                 + child(1179, "12-3"));
    rekv("1212 the commission", 1212, hex("0b"));
    row("activation", [](FrCommandsController &c) { c.sendFrActivationCommand(1); },
        FrCommand::Activation, {{QStringLiteral("preview"), 1u}});
    row("open check", [](FrCommandsController &c) { c.sendCheckOpenCommand(2); },
        FrCommand::OpenCheck, {{QStringLiteral("flags"), 0u}, {QStringLiteral("type"), 2u}});
    row("close check",
        [](FrCommandsController &c) {
            c.sendCheckCloseCommand(qtkit::FixNumber(100, qint64(15000)), 4);
        },
        FrCommand::CloseCheck,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("type"), 4u},
         {QStringLiteral("sum"), money(15000)}});
    // Without a second argument the controller sends payment type 1. The row ties that default to
    // the layout.
    row("close check in cash",
        [](FrCommandsController &c) { c.sendCheckCloseCommand(qtkit::FixNumber(100, qint64(99))); },
        FrCommand::CloseCheck,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("type"), 1u},
         {QStringLiteral("sum"), money(99)}});
    row(
            "cancel check", [](FrCommandsController &c) { c.sendCheckCancelCommand(); },
            FrCommand::CancelCheck, none);
    row("open shift",
        [](FrCommandsController &c) { c.sendOpenCycleCommand(cp866(QStringLiteral("Смена 1"))); },
        FrCommand::OpenShift,
        {{QStringLiteral("flags"), 0u}, {QStringLiteral("text"), QStringLiteral("Смена 1")}});
    // Closing a shift has no command of its own in these rows: it is sent as the report with
    // clearing.
    row(
            "close shift", [](FrCommandsController &c) { c.sendCloseCycleCommand(); },
            FrCommand::ReportWithClearing, none);
    row(
            "common clearing", [](FrCommandsController &c) { c.sendCommonGashCommand(); },
            FrCommand::CommonClearing, none);
    row(
            "registration report",
            [](FrCommandsController &c) { c.sendRegistrationReportCommand(); },
            FrCommand::RegistrationReport, none);
    row("registration report by number",
        [](FrCommandsController &c) { c.sendBuildRegReportCommand(258); },
        FrCommand::BuildRegistrationReport, {{QStringLiteral("number"), 258u}});
    row("read fiscal tag", [](FrCommandsController &c) { c.sendReadTagCommand(1008); },
        FrCommand::ReadFiscalTag, {{QStringLiteral("tag"), 1008u}, {QStringLiteral("num"), 0u}});
    row("settlement report", [](FrCommandsController &c) { c.sendReportWithoutGashCommand(9); },
        FrCommand::ReportWithoutClearing, {{QStringLiteral("type"), 9u}});
    // The cash page's position: discount type 0 a discount, 1 a surcharge; discount sum type
    // 0 a percentage, 1 a sum.
    auto bread = [](quint8 discountType, qint64 discount, quint8 discountSummType, bool cancel) {
        // Copies the arguments into the returned lambda. They are parameters of bread, so captured
        // references would dangle by the time the row runs.
        return [=](FrCommandsController &c) {
            // The last argument decides between two commands with one parameter layout: false
            // sends RegisterPosition and true PositionStorno. In the first row below, bread(0,
            // 500, 0, false) is a discount of 5.00 percent; in the second, bread(1, 120, 1, true)
            // cancels a position with a surcharge of 1.20.
            c.sendRegPostionCommand(cp866(QStringLiteral("Хлеб")),
                                    qtkit::FixNumber(100, qint64(1550)),
                                    qtkit::FixNumber(1000, qint64(2000)), discountType,
                                    qtkit::FixNumber(100, discount), discountSummType, 3, 2,
                                    "4600000000001", cancel);
        };
    };
    row("position with a percent discount", bread(0, 500, 0, false), FrCommand::RegisterPosition,
        breadWithDiscount);
    row("position storno with a surcharge sum", bread(1, 120, 1, true), FrCommand::PositionStorno,
        breadWithSurcharge);
    row("payment",
        [](FrCommandsController &c) {
            c.sendCheckPaymentCommand(qtkit::FixNumber(100, qint64(1000)), 2);
        },
        FrCommand::Payment,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("type"), 2u},
         {QStringLiteral("sum"), money(1000)}});
    row("cash in",
        [](FrCommandsController &c) {
            c.sendIntroductionCommand(qtkit::FixNumber(100, qint64(1)));
        },
        FrCommand::CashIn, {{QStringLiteral("flags"), 0u}, {QStringLiteral("sum"), money(1)}});
    row("cash out",
        [](FrCommandsController &c) {
            c.sendEncashmentCommand(qtkit::FixNumber(100, qint64(123456)));
        },
        FrCommand::CashOut,
        {{QStringLiteral("flags"), 0u}, {QStringLiteral("sum"), money(123456)}});
    row(
            "close archive", [](FrCommandsController &c) { c.sendFnCloseArchiveCommand(); },
            FrCommand::CloseArchive, none);
    row("document by number", [](FrCommandsController &c) { c.sendFdByNumberReportCommand(1234); },
        FrCommand::DocumentByNumber, {{QStringLiteral("number"), 1234u}});
    row("document by number of eight digits",
        [](FrCommandsController &c) { c.sendFdByNumberReportCommand(10000000); },
        FrCommand::DocumentByNumber, {{QStringLiteral("number"), 10000000u}});
    // Zero has to go out with enough digits to be accepted, as DocumentByNumber refuses a number
    // of a single byte.
    row("document in tags", [](FrCommandsController &c) { c.sendFdByNumberTLVReportCommand(0); },
        FrCommand::DocumentByNumberInTags, {{QStringLiteral("number"), 0u}});
    // An odd count of digits needs a leading zero to fill whole BCD bytes: 12345 takes at least 01
    // 23 45.
    row("document in tags of five digits",
        [](FrCommandsController &c) { c.sendFdByNumberTLVReportCommand(12345); },
        FrCommand::DocumentByNumberInTags, {{QStringLiteral("number"), 12345u}});
    // The largest value of a signed 32-bit int. The codec itself accepts up to 4294967295, which
    // is covered by the hand-written table.
    row("document number of ten digits",
        [](FrCommandsController &c) { c.sendFdByNumberReportCommand(2147483647); },
        FrCommand::DocumentByNumber, {{QStringLiteral("number"), 2147483647u}});
    row("receipt ticket of a document",
        [](FrCommandsController &c) { c.sendFnReadCommand(0x41, hex("02010000")); },
        FrCommand::ReadFiscalStorage,
        {{QStringLiteral("sub"), 0x41u}, {QStringLiteral("data"), hex("02010000")}});
    row("documents without a ticket", [](FrCommandsController &c) { c.sendFnReadCommand(0x42); },
        FrCommand::ReadFiscalStorage,
        {{QStringLiteral("sub"), 0x42u}, {QStringLiteral("data"), QByteArray()}});
    row("register of addresses", [](FrCommandsController &c) { c.sendRegisterReadCommand(0x31); },
        FrCommand::ReadRegister, {{QStringLiteral("r"), 49u}});
    row("register with parameters",
        [](FrCommandsController &c) { c.sendRegisterReadCommand(19, hex("0102")); },
        FrCommand::ReadRegister,
        {{QStringLiteral("r"), 19u}, {QStringLiteral("p1"), 1u}, {QStringLiteral("p2"), 2u}});
    // The number is passed as text but must arrive as a number, in the two BCD bytes that the
    // codec demands.
    row("factory number",
        [](FrCommandsController &c) { c.sendSetFactoryNumberCommand(QStringLiteral("9876")); },
        FrCommand::FactoryNumber, {{QStringLiteral("number"), 9876u}});
}

void CodecTest::decodesWhatTheConfiguratorSends()
{
    QFETCH(Operation, operation);
    QFETCH(int, code);
    QFETCH(QVariantMap, expected);
    // Gives each row the default settings. Without this the row that stores a password would leak
    // it into a later row, or into the next run of the test, and the default password row would
    // fail.
    QFile::remove(FrPortSettings().filePath());

    const QByteArray command = sentCommand(operation);
    // Empty means that the operation sent nothing or sent several commands. It must be ruled out
    // before at(0), which needs at least one byte.
    QVERIFY(!command.isEmpty());
    // The cast to uchar matters for codes from 0x80 up: where char is signed, 0xE8 would otherwise
    // turn into -24 and not match 232.
    QCOMPARE(int(uchar(command.at(0))), code);
    QVariantMap data;
    // Skips the code byte, since decode takes the code as a separate argument.
    QCOMPARE(int(FrCommandCodec::decode(quint8(code), command.mid(1), data)), 0);
    verifyDecoded(data, expected);
    if (code != FrCommand::FiscalTagFragment)
        return;
    // The register makes a fiscal property of the tag, of the tag's own type.
    fiscal::FiscalDocPropertyTransportBuffer buffer;
    // A block numbered 0 out of a count of 1 is complete in itself, so one fragment is enough to
    // obtain the property.
    QVERIFY(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(data)));
    const QMap<quint16, fiscal::PFiscalDocProperty> properties = buffer.inputProperties();
    const QByteArray block = data.value(QStringLiteral("data")).toByteArray();
    // Shifting binds tighter than |, so this is low byte plus high byte times 256: 1F 04 gives
    // 0x041F = 1055. The uchar casts prevent sign extension; in tag 1192 the low byte is 0xA8 and
    // would otherwise set all the high bits.
    const quint16 tag = quint16(uchar(block.at(0)) | uchar(block.at(1)) << 8);
    // The buffer must hold this tag and no other. A compound tag therefore has to appear as one
    // property, with its children inside it and not beside it.
    QCOMPARE(properties.keys(), QList<quint16> {tag});
    // An entry may exist with a null pointer, so this is checked before the property is
    // dereferenced in the next step.
    QVERIFY2(properties.first(), "no property of the tag");
    // Serialising the property again must give the very bytes that were sent, including empty
    // values, padding and the order of children.
    QCOMPARE(properties.first()->tlv(), block);
}

void CodecTest::checkModelReadsTheParameters()
{
    // The executors hand the whole parameter map to the check model.
    QVariantMap data;
    // Passes the decoded map on without touching it, so the test breaks if the codec and the check
    // model stop agreeing on key names or on the form of a number, even where the decoding tests
    // still pass.
    QCOMPARE(int(FrCommandCodec::decode(FrCommand::RegisterPosition, positionBytes(), data)), 0);
    fiscal::CheckOperation position;
    position.setMap(data);
    QCOMPARE(position.itemName(), QStringLiteral("Хлеб"));
    QCOMPARE(position.price(), qtkit::FixNumber(100, qint64(1550)));
    QCOMPARE(position.quantity(), qtkit::FixNumber(1000, qint64(2000)));
    QCOMPARE(position.section(), 2);
    QCOMPARE(position.taxNumber(), 3);
    QCOMPARE(position.barcode(), QStringLiteral("4600000000001"));
    QVERIFY(position.hasDiscount());
    // The sum marker in positionBytes is 1 and the surcharge marker 0, so the model has to see a
    // discount of 1.00 given as a sum.
    QVERIFY(!position.discount().percent());
    QVERIFY(position.discount().isDiscount());
    QCOMPARE(position.discount().value(), qtkit::FixNumber(100, qint64(100)));

    QCOMPARE(int(FrCommandCodec::decode(FrCommand::CheckDiscount,
                                        hex("00000000"
                                            "0000009998"),
                                        data)),
             0);
    fiscal::CheckDiscount discount;
    discount.setMap(data);
    QVERIFY(discount.percent());
    // 9998 hundredths. QCOMPARE on doubles allows for rounding, so 99.98 need not be exactly
    // representable.
    QCOMPARE(discount.value().toDouble(), 99.98);

    // Uses the number on the wire and not the named constant, so a changed constant cannot hide a
    // changed protocol. Type 2 must come out as electronic money and the five BCD bytes as 2.50.
    QCOMPARE(int(FrCommandCodec::decode(0x99, hex("00020000000250"), data)), 0);
    fiscal::CheckPayment payment;
    payment.setMap(data);
    QCOMPARE(payment.moneyType(), fiscal::MoneyTypeElectronic);
    QCOMPARE(payment.sum(), qtkit::FixNumber(100, qint64(250)));

    QCOMPARE(int(FrCommandCodec::decode(0xE8, hex("0001001F04010001"), data)), 0);
    // Built straight from the decoded map, which has to carry the count and the data under the
    // names the fragment looks up. The three leading bytes are no longer part of the data.
    const fiscal::FiscalDocPropertyFragment fragment(data);
    QVERIFY(fragment.isValid());
    QCOMPARE(fragment.count(), quint8(1));
    QCOMPARE(fragment.data(), hex("1F04010001"));
}

// Separates the three ways of refusing: a code the register does not know, a wrong number of
// bytes, and bytes of the right number with unusable content.
void CodecTest::refusesBadParameters_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<int>("result");

    QTest::newRow("unknown command") << 0x01 << QByteArray() << int(FrResult::UnknownCommand);
    // One byte of mode and three of password, where four are required. The next row has one byte
    // too many, so the length is checked from both sides.
    QTest::newRow("password cut short")
            << int(FrCommand::EnterMode) << hex("01000058") << int(FrResult::WrongLength);
    QTest::newRow("password too long")
            << int(FrCommand::EnterMode) << hex("010000005800") << int(FrResult::WrongLength);
    // The low half of 5A is 10, which is no decimal digit. The length is right, so the result is
    // the wrong format.
    QTest::newRow("password not BCD")
            << int(FrCommand::EnterMode) << hex("010000005A") << int(FrResult::WrongFormat);
    QTest::newRow("state with a byte")
            << int(FrCommand::DeviceState) << hex("00") << int(FrResult::WrongLength);
    // One byte short of the 103 of a position; the next row is one byte over.
    QTest::newRow("position of 102 bytes")
            << int(FrCommand::RegisterPosition) << positionBytes().left(102)
            << int(FrResult::WrongLength);
    QTest::newRow("position of 104 bytes") << int(FrCommand::RegisterPosition)
                                           << positionBytes() + '\0' << int(FrResult::WrongLength);
    QTest::newRow("sum not BCD") << int(FrCommand::CloseCheck) << hex("000100000150F0")
                                 << int(FrResult::WrongFormat);
    QTest::newRow("register with three parameters")
            << int(FrCommand::ReadRegister) << hex("13010203") << int(FrResult::WrongLength);
    QTest::newRow("register without number")
            << int(FrCommand::ReadRegister) << QByteArray() << int(FrResult::WrongLength);
    QTest::newRow("document not json")
            << int(FrCommand::PrintDocument) << QByteArray("{lines") << int(FrResult::WrongFormat);
    // This is valid JSON, but a document has to be an object, so a list is refused just like text
    // that does not parse.
    QTest::newRow("document a list")
            << int(FrCommand::PrintDocument) << QByteArray("[1,2]") << int(FrResult::WrongFormat);
    QTest::newRow("table command cut short")
            << int(FrCommand::ReadTableCell) << hex("0200") << int(FrResult::WrongLength);
    QTest::newRow("document number of one byte")
            << int(FrCommand::DocumentByNumber) << hex("12") << int(FrResult::WrongLength);
    QTest::newRow("document number not BCD")
            << int(FrCommand::DocumentByNumberInTags) << hex("01A3") << int(FrResult::WrongFormat);
    // 2 to the power of 32, one more than the largest accepted number. It has the same five bytes,
    // so it is refused for its value and reported as a wrong format, not a wrong length.
    QTest::newRow("document number beyond 32 bits")
            << int(FrCommand::DocumentByNumber) << hex("4294967296") << int(FrResult::WrongFormat);
    // A 64-bit number ends at 18446744073709551615, twenty digits. A decoder that kept multiplying
    // past that would wrap round and could land on a small number that looks valid, so the range
    // has to be watched while the digits are read.
    QTest::newRow("document number beyond 64 bits")
            << int(FrCommand::DocumentByNumberInTags) << hex("99999999999999999999999999")
            << int(FrResult::WrongFormat);
    QTest::newRow("factory number of four bytes")
            << int(FrCommand::FactoryNumber) << hex("00001234") << int(FrResult::WrongLength);
}

void CodecTest::refusesBadParameters()
{
    QFETCH(int, code);
    QFETCH(QByteArray, parameters);
    QFETCH(int, result);

    QVariantMap data;
    // Compares the result code alone. What the map holds after a refusal is left open, so callers
    // should not rely on it.
    QCOMPARE(int(FrCommandCodec::decode(quint8(code), parameters, data)), result);
}

void CodecTest::badDatesAndTimesReachTheExecutorInvalid()
{
    // The executors answer an invalid date or time with their own result codes.
    QVariantMap data;
    // 30 February: good BCD, but no such day. Decoding succeeds and hands over an invalid QDate.
    QCOMPARE(int(FrCommandCodec::decode(0x64, hex("300218"), data)), 0);
    QVERIFY(!data.value(QStringLiteral("date")).toDate().isValid());
    // 2A is not BCD. In a number this would be a wrong format, but a date still decodes with
    // result 0 and arrives invalid, so that the executor chooses the answer.
    QCOMPARE(int(FrCommandCodec::decode(0x64, hex("2A0318"), data)), 0);
    QVERIFY(!data.value(QStringLiteral("date")).toDate().isValid());
    // Hour 24 and minute 60 are both out of range, and the time arrives invalid in the same way.
    QCOMPARE(int(FrCommandCodec::decode(0x4B, hex("246000"), data)), 0);
    QVERIFY(!data.value(QStringLiteral("time")).toTime().isValid());
    // A cell value that does not fit its cell reaches the table as nothing.
    QCOMPARE(int(FrCommandCodec::decode(0x50, hex("0200015B12345678"), data)), 0);
    // Four bytes were sent to column 91, which takes two in the row that writes the port. An
    // invalid QVariant is what value() returns for an absent key as well, so the test accepts
    // either form.
    QVERIFY(!data.value(QStringLiteral("val")).isValid());
}

// The parameters column holds what the command was sent with, and result what the executor
// produced. Reading a table cell needs both, because the address of the cell decides how its value
// is encoded.
void CodecTest::answersCarryTheResultMap_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QVariantMap>("result");
    QTest::addColumn<QByteArray>("answer");

    // 55 is the letter U and the byte after it the result code, 0 for success. Most rows below
    // start with this pair.
    QTest::newRow("bare success") << int(FrCommand::ExitMode) << QVariantMap() << QVariantMap()
                                  << hex("5500");
    // The drawer answer starts with 4D, the letter M, and has no result code. Seven BCD bytes
    // follow at once: 123456 hundredths is 1234.56.
    QTest::newRow("cash in drawer 1234.56") << int(FrCommand::CashInDrawer) << QVariantMap()
                                            << money(123456) << hex("4D00000000123456");
    // The register keeps no shift totals: a bare success, never two sums a page would show.
    QTest::newRow("shift totals acknowledged")
            << int(FrCommand::ShiftTotals) << QVariantMap() << QVariantMap() << hex("5500");
    // Balance and change take five BCD bytes each, in this order: 10.00 and then 0.50.
    QTest::newRow("payment balance and change")
            << int(FrCommand::Payment) << QVariantMap()
            << QVariantMap {{QStringLiteral("balance"), money(1000)},
                            {QStringLiteral("change"), money(50)}}
            << hex("55000000001000"
                   "0000000050");
    // Packed BCD as used here has no sign, so a balance below zero is sent as 0. The change keeps
    // its own value of 5.00.
    QTest::newRow("negative balance is written as zero")
            << int(FrCommand::Payment) << QVariantMap()
            << QVariantMap {{QStringLiteral("balance"), money(-500)},
                            {QStringLiteral("change"), money(500)}}
            << hex("55000000000000"
                   "0000000500");
    QTest::newRow("state code") << int(FrCommand::StateCode) << QVariantMap()
                                << QVariantMap {{QStringLiteral("mode"), 0x41},
                                                {QStringLiteral("flags"), 3}}
                                << hex("554103");
    // The executor gives one signed number and the answer splits it: -3 becomes sign 01 and hours
    // 03. This mirrors the layout used for setting the zone.
    QTest::newRow("time zone minus three")
            << int(FrCommand::ReadTimeZone) << QVariantMap()
            << QVariantMap {{QStringLiteral("h"), -3}} << hex("55000103");
    QTest::newRow("fiscal tag") << int(FrCommand::ReadFiscalTag) << QVariantMap()
                                << QVariantMap {{QStringLiteral("cnt"), 2},
                                                {QStringLiteral("data"), hex("F0030100")}}
                                << hex("550002F0030100");
    // The port is read as three BCD bytes, 00 33 33, although the rows that write it send two.
    // Only table and col are given here, so the row plays no part in choosing the encoding.
    QTest::newRow("port cell") << int(FrCommand::ReadTableCell)
                               << QVariantMap {{QStringLiteral("table"), 2},
                                               {QStringLiteral("col"), 91}}
                               << QVariantMap {{QStringLiteral("val"), 3333u}} << hex("5500003333");
    // Text goes out at its own length, four bytes for four letters, with no zero bytes at the end.
    QTest::newRow("interface cell, not padded")
            << int(FrCommand::ReadTableCell)
            << QVariantMap {{QStringLiteral("table"), 2}, {QStringLiteral("col"), 111}}
            << QVariantMap {{QStringLiteral("val"), QStringLiteral("eth0")}} << hex("550065746830");
    QTest::newRow("address cell") << int(FrCommand::ReadTableCell)
                                  << QVariantMap {{QStringLiteral("table"), 2},
                                                  {QStringLiteral("col"), 88}}
                                  << QVariantMap {{QStringLiteral("val"), 0xC0A80001u}}
                                  << hex("5500C0A80001");
    QTest::newRow("mac cell") << int(FrCommand::ReadTableCell)
                              << QVariantMap {{QStringLiteral("table"), 2},
                                              {QStringLiteral("col"), 87}}
                              << QVariantMap {{QStringLiteral("val"), hex("001A2B3C4D5E")}}
                              << hex("5500001A2B3C4D5E");
    QTest::newRow("register of addresses")
            << int(FrCommand::ReadRegister) << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 49},
                            {QStringLiteral("val"), QStringLiteral("10.0.0.7")}}
            << (hex("5500") + QByteArray("10.0.0.7"));
    // The width of a register's value depends on its number: seven BCD bytes here, eight for
    // register 22 and five for register 25. The number comes from r in the result map, as the
    // parameters are empty.
    QTest::newRow("money register")
            << int(FrCommand::ReadRegister) << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 10}, {QStringLiteral("val"), money(99)}}
            << hex("5500"
                   "00000000000099");
    QTest::newRow("serial number register")
            << int(FrCommand::ReadRegister) << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 22},
                            {QStringLiteral("val"), qlonglong(1234567890)}}
            << hex("55000000001234567890");
    QTest::newRow("counter register")
            << int(FrCommand::ReadRegister) << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 25}, {QStringLiteral("val"), 4096}}
            << hex("55000000004096");
    // Three single bytes for mode, submode and state, then three BCD bytes for num, 00 00 42, and
    // five for docNum, 00 00 00 00 07. The order is fixed by the layout and not by the sorted keys
    // of the map.
    QTest::newRow("mode register")
            << int(FrCommand::ReadRegister) << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 19},
                            {QStringLiteral("val"), QVariantMap {{QStringLiteral("mode"), 1u},
                                                                 {QStringLiteral("submode"), 4u},
                                                                 {QStringLiteral("state"), 1u},
                                                                 {QStringLiteral("num"), 42},
                                                                 {QStringLiteral("docNum"), 7u}}}}
            << hex("5500010401000042"
                   "0000000007");
    // A register with nothing to report still answers with success, followed by no value bytes.
    QTest::newRow("empty map register")
            << int(FrCommand::ReadRegister) << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 28}, {QStringLiteral("val"), QVariantMap()}}
            << hex("5500");
}

void CodecTest::answersCarryTheResultMap()
{
    QFETCH(int, code);
    QFETCH(QVariantMap, parameters);
    QFETCH(QVariantMap, result);
    QFETCH(QByteArray, answer);

    FrCmd cmd(quint8(code), parameters);
    cmd.setReady(true);
    cmd.setResultData(result);
    // Compared as hex text so that a failure prints readable digits.
    QCOMPARE(FrCommandCodec::answer(cmd).toHex(), answer.toHex());
}

void CodecTest::errorAnswerIsUCodeZero()
{
    FrCmd cmd(FrCommand::EnterMode);
    cmd.setResult(FrResult::WrongPassword);
    // Result data left over from an executor must not reach the wire once the command has failed.
    // The answer is U, the error code 8C and a zero byte, with no trace of the balance.
    cmd.setResultData({{QStringLiteral("balance"), money(1)}});
    QCOMPARE(FrCommandCodec::answer(cmd), hex("558C00"));
}

void CodecTest::coreBuiltAnswers()
{
    // The test keeps its own reference to the stub so that it can read the refresh count after the
    // formatter has taken it.
    const auto impl = QSharedPointer<StubFormatterImpl>::create();
    VornValueFormatter::setImpl(impl);
    // These setters change static state that the answers for version and device type are built
    // from. No result data is set on the commands below.
    VornValueFormatter::setKktModel(200);
    VornValueFormatter::setKktName(QStringLiteral("КЕССА-01-ФА"));
    VornValueFormatter::setKktVersion(QStringLiteral("0001000001"));

    FrCmd state(0x3F);
    // The state answer is the letter D and the record itself, with no result code between them.
    QCOMPARE(FrCommandCodec::answer(state), QByteArray(1, 'D') + QByteArray(29, '\x11'));

    // The configurator reads BCD bytes 2, 3, 4 and 5-6 as the four version parts.
    FrCmd version(0x9D, {{QStringLiteral("type"), 1u}});
    QCOMPARE(FrCommandCodec::answer(version), hex("55000001000001"));

    // The device name follows eleven bytes of type data.
    const QByteArray type = FrCommandCodec::answer(FrCmd(0xA5));
    // C8 is the model, 200, and the last five bytes, 00 01 00 00 01, equal the version text packed
    // two digits to a byte. The answer starts with its error code 0 and not with U.
    QCOMPARE(type.left(11), hex("000301C8000000010000") + '\x01');
    QCOMPARE(VornText::fromDevice(type.mid(11)), QStringLiteral("КЕССА-01-ФА"));
    // The count shows that answers ask the implementation for fresh data. The lower bound leaves
    // open which of the three answers above do so.
    QVERIFY(impl->refreshes >= 2);

    VornValueFormatter::setImpl({});
    // Without an implementation the answer keeps its full length and is filled with zeros, so a
    // reader with fixed offsets still finds every field. Clearing the implementation also keeps
    // the stub out of later tests.
    QCOMPARE(FrCommandCodec::answer(state), QByteArray(1, 'D') + QByteArray(29, '\0'));
}

void CodecTest::answersAsTheConfiguratorReadsThem()
{
    // A state record as the service builds it: mode 1, sub-mode 2 at offset 16.
    class ServiceLikeImpl : public IVornValueFormatterImpl
    {
    public:
        // The record has the 29 bytes that the stub also returns. Date and time stand at offsets 2
        // to 7 as 18 03 25 14 30 00, with the year first, the serial number in BCD at 9 to 12, and
        // the mode byte 21 at 16, with the sub-mode in its high half.
        QByteArray stateData() override
        {
            return hex("0101180325143000"
                       "03"
                       "00001234"
                       "C8"
                       "3031"
                       "21"
                       "0001"
                       "0000"
                       "00"
                       "0000000000"
                       "02"
                       "01");
        }
        void refresh() override { }
    };
    VornValueFormatter::setImpl(QSharedPointer<ServiceLikeImpl>::create());
    VornValueFormatter::setKktModel(200);
    VornValueFormatter::setKktName(QStringLiteral("КЕССА-01-ФА"));
    VornValueFormatter::setKktVersion(QStringLiteral("0001000001"));

    // The whole answer is passed, with its leading D, so FrState has to allow for that byte: its
    // positions are one higher than those in the record.
    const FrState state(FrCommandCodec::answer(FrCmd(0x3F)));
    QCOMPARE(state.cashier(), 1);
    QCOMPARE(state.dateTime(), QDateTime(QDate(2018, 3, 25), QTime(14, 30)));
    QCOMPARE(state.serialNumber(), 1234);
    QCOMPARE(state.modeByte(), quint8(0x21));

    const FrVersionAnswer version(
            FrCommandCodec::answer(FrCmd(0x9D, {{QStringLiteral("type"), 1u}})));
    QCOMPARE(version.result(), quint8(0));
    // The five version bytes 00 01 00 00 01 split into parts 0, 1, 0 and 1, the last part taking
    // two bytes.
    QCOMPARE(version.part2(), 1);
    QCOMPARE(version.part4(), 1);

    const FrTypeAnswer type(FrCommandCodec::answer(FrCmd(0xA5)));
    QCOMPARE(type.error(), quint8(0));
    QCOMPARE(type.model(), quint8(200));
    QCOMPARE(VornText::fromDevice(type.name()), QStringLiteral("КЕССА-01-ФА"));

    // The command needs its parameters here: table 2 and column 91 tell the codec to write the
    // value in BCD.
    FrCmd port(0x46, {{QStringLiteral("table"), 2u},
                      {QStringLiteral("row"), 1u},
                      {QStringLiteral("col"), 91u}});
    port.setResultData({{QStringLiteral("val"), 3333u}});
    const FrDataAnswer cell(FrCommandCodec::answer(port));
    QCOMPARE(cell.code(), quint8(0));
    // Reading back through the configurator's own BCD routine shows that the extra leading zero
    // byte of the port answer does no harm.
    QCOMPARE(qtkit::BCD::bcd2int(cell.data()), quint64(3333));

    FrCmd refused(0x56);
    refused.setResult(0x8C);
    // The error code sits in the second byte, where the configurator's simple answer has to find
    // it.
    QCOMPARE(FrSimpleAnswer(FrCommandCodec::answer(refused), 3).code(), quint8(0x8C));

    VornValueFormatter::setImpl({});
}

// Type 0 is BCD, 1 binary and 2 text. The width is in bytes, and 0 asks for as many as the value
// needs.
void CodecTest::valueToVornKeepsItsWidth_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("bcd day") << QVariant(25) << 0 << 1 << hex("25");
    QTest::newRow("bcd padded") << QVariant(1234u) << 0 << 4 << hex("00001234");
    // Two bytes hold four digits, so 10000 keeps its last four, 0000. Counters are meant to start
    // again from zero in this way, with a warning.
    QTest::newRow("bcd counter turns over") << QVariant(10000) << 0 << 2 << hex("0000");
    QTest::newRow("bcd as long as needed") << QVariant(123456) << 0 << 0 << hex("123456");
    // A negative number has no BCD form and is written as zero at the full width, also with a
    // warning.
    QTest::newRow("bcd of a negative") << QVariant(-5) << 0 << 2 << hex("0000");
    QTest::newRow("binary") << QVariant(0xC0A80001u) << 1 << 4 << hex("C0A80001");
    QTest::newRow("binary padded") << QVariant(1) << 1 << 2 << hex("0001");
    // Text is filled with zero bytes on the right, where numbers are filled on the left. The next
    // row shows that longer text loses its end.
    QTest::newRow("text padded") << QVariant(QStringLiteral("ab")) << 2 << 4 << hex("61620000");
    QTest::newRow("text cut") << QVariant(QStringLiteral("abcdef")) << 2 << 3 << hex("616263");
    QTest::newRow("cp866 text") << QVariant(QStringLiteral("Я")) << 2 << 0 << hex("9F");
}

void CodecTest::valueToVornKeepsItsWidth()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(QByteArray, bytes);

    // The warning must be announced before the call. An announced message that never comes fails
    // the test, so this condition has to match exactly the rows that overflow. The limit of 10000
    // fits a width of two bytes; a row such as 123456 in four bytes would meet the condition
    // without any warning.
    if (type == VornValueFormatter::Bcd && width > 0 && value.toLongLong() >= 10000)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("turns over")));
    if (value.toLongLong() < 0)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("No unsigned number")));
    // The width travels through the table as an int and is narrowed here, so rows must stay within
    // the range of a signed char.
    QCOMPARE(VornValueFormatter::valueToVorn(value, VornValueFormatter::ValueType(type),
                                             static_cast<signed char>(width))
                     .toHex(),
             bytes.toHex());
}

void CodecTest::versionBytesFromTheVersionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("bytes");

    // QTest stores a plain string literal as a QString, which matches the column without a
    // conversion.
    QTest::newRow("default") << "0001000001" << hex("0001000001");
    QTest::newRow("other") << "1203000001" << hex("1203000001");
    // Ten digits are needed for five bytes. Shorter text is filled with zeros on the left, so 101
    // ends up in the last two bytes as 01 01, and empty text gives five zero bytes.
    QTest::newRow("short") << "101" << hex("0000000101");
    QTest::newRow("empty") << "" << hex("0000000000");
    // The expected bytes are those of the text with 0 in the place of x. Dropping the x and
    // filling up on the left would give 00 00 10 00 01 instead.
    QTest::newRow("not hex") << "00010x0001" << hex("0001000001");
}

void CodecTest::versionBytesFromTheVersionText()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, bytes);

    // Each row overwrites the static version text and the last one stays in force, so a test added
    // after this one has to set its own version.
    VornValueFormatter::setKktVersion(version);
    QCOMPARE(VornValueFormatter::kktVersionBytes().toHex(), bytes.toHex());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(CodecTest)
#include "tst_codec.moc"
