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
#include "taxpapers/fiscaldocpropertyfragment.h"

#include "qtkit/bcd.h"
#include "qtkit/fixnumber.h"

#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <functional>

using namespace core;
using Operation = std::function<void(FrCommandsController &)>;
Q_DECLARE_METATYPE(Operation)

namespace {

QVariantMap money(qint64 hundredths)
{
    return qtkit::FixNumber(100, hundredths).toMap();
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The 103 parameter bytes of a position as the configurator lays them out.
QByteArray positionBytes()
{
    QByteArray bytes;
    bytes += '\0';
    bytes += VornText::toDevice(QStringLiteral("Хлеб")).leftJustified(64, '\0');
    bytes += hex("000000001550"); // price 15.50
    bytes += hex("0000002000"); // quantity 2.000
    bytes += '\1'; // a sum, not a percentage
    bytes += '\0'; // a discount, not a surcharge
    bytes += hex("000000000100"); // 1.00
    bytes += '\3'; // tax
    bytes += '\2'; // section
    bytes += QByteArray("4600000000001").leftJustified(16, '\0');
    bytes += '\0';
    return bytes;
}

// Text as the configurator's pages encode it for the register.
QByteArray cp866(const QString &text)
{
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

// The command code and parameters that the configurator's command controller sends for
// one operation, without the task-buffer prefix of the add request (C1 02 tid 00 00).
QByteArray sentCommand(const Operation &operation)
{
    FrCommandsController controller;
    QSignalSpy sent(&controller, &FrCommandsController::needSendCommand);
    operation(controller);
    return sent.count() == 1 ? sent.at(0).at(1).toByteArray().mid(5) : QByteArray();
}

// Compares the way the executors read the parameters: numbers as numbers, the rest as values.
void verifyDecoded(const QVariantMap &data, const QVariantMap &expected)
{
    QCOMPARE(data.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant actual = data.value(it.key());
        if (it.value().type() == QVariant::Map || it.value().type() == QVariant::ByteArray
            || it.value().type() == QVariant::Bool || it.value().type() == QVariant::String
            || it.value().type() == QVariant::Date || it.value().type() == QVariant::Time)
            QCOMPARE(actual, it.value());
        else
            QCOMPARE(actual.toULongLong(), it.value().toULongLong());
    }
}

class StubFormatterImpl : public IVornValueFormatterImpl
{
public:
    QByteArray stateData() override { return QByteArray(29, '\x11'); }
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

} // namespace

class CodecTest : public QObject
{
    Q_OBJECT

private slots:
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

void CodecTest::decodesTheConfiguratorsLayouts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("enter mode") << 0x56 << hex("0100000058")
                                << QVariantMap {{QStringLiteral("mode"), 1u},
                                                {QStringLiteral("password"), 58u}};
    QTest::newRow("exit mode") << 0x48 << QByteArray() << QVariantMap();
    QTest::newRow("state") << 0x3F << QByteArray() << QVariantMap();
    QTest::newRow("close check 150.00") << 0x4A << hex("00010000015000")
                                        << QVariantMap {{QStringLiteral("flags"), 0u},
                                                        {QStringLiteral("type"), 1u},
                                                        {QStringLiteral("sum"), money(15000)}};
    QTest::newRow("payment") << 0x99 << hex("00020000000250")
                             << QVariantMap {{QStringLiteral("flags"), 0u},
                                             {QStringLiteral("type"), 2u},
                                             {QStringLiteral("sum"), money(250)}};
    QTest::newRow("cash in 0.01") << 0x49 << hex("000000000001")
                                  << QVariantMap {{QStringLiteral("flags"), 0u},
                                                  {QStringLiteral("sum"), money(1)}};
    QTest::newRow("cash out") << 0x4F << hex("000000010000")
                              << QVariantMap {{QStringLiteral("flags"), 0u},
                                              {QStringLiteral("sum"), money(10000)}};
    QTest::newRow("set date") << 0x64 << hex("250318")
                              << QVariantMap {{QStringLiteral("date"), QDate(2018, 3, 25)}};
    QTest::newRow("set time") << 0x4B << hex("090507")
                              << QVariantMap {{QStringLiteral("time"), QTime(9, 5, 7)}};
    QTest::newRow("time zone") << 0xD1 << hex("0003")
                               << QVariantMap {{QStringLiteral("sign"), 0u},
                                               {QStringLiteral("h"), 3u}};
    QTest::newRow("read time zone") << 0xD2 << QByteArray() << QVariantMap();
    QTest::newRow("registration report 258")
            << 0xDC << hex("00000102") << QVariantMap {{QStringLiteral("number"), 258u}};
    QTest::newRow("read tag 1008")
            << 0xE9 << hex("F00300")
            << QVariantMap {{QStringLiteral("tag"), 1008u}, {QStringLiteral("num"), 0u}};
    QTest::newRow("tag block") << 0xE8 << hex("0001001F04010001")
                               << QVariantMap {{QStringLiteral("flags"), 0u},
                                               {QStringLiteral("cnt"), 1u},
                                               {QStringLiteral("num"), 0u},
                                               {QStringLiteral("data"), hex("1F04010001")}};
    QTest::newRow("read cell") << 0x46 << hex("0200015B")
                               << QVariantMap {{QStringLiteral("table"), 2u},
                                               {QStringLiteral("row"), 1u},
                                               {QStringLiteral("col"), 91u}};
    QTest::newRow("write port, two BCD bytes") << 0x50 << hex("0200015B3333")
                                               << QVariantMap {{QStringLiteral("table"), 2u},
                                                               {QStringLiteral("row"), 1u},
                                                               {QStringLiteral("col"), 91u},
                                                               {QStringLiteral("val"), 3333ull}};
    QTest::newRow("write ip") << 0x50 << hex("02000158C0A80001")
                              << QVariantMap {{QStringLiteral("table"), 2u},
                                              {QStringLiteral("row"), 1u},
                                              {QStringLiteral("col"), 88u},
                                              {QStringLiteral("val"), 0xC0A80001ull}};
    QTest::newRow("write interface text")
            << 0x50 << hex("0200016F67736D")
            << QVariantMap {{QStringLiteral("table"), 2u},
                            {QStringLiteral("row"), 1u},
                            {QStringLiteral("col"), 111u},
                            {QStringLiteral("val"), QStringLiteral("gsm")}};
    QTest::newRow("write empty user name as a zero byte")
            << 0x50 << hex("1100020100")
            << QVariantMap {{QStringLiteral("table"), 17u},
                            {QStringLiteral("row"), 2u},
                            {QStringLiteral("col"), 1u},
                            {QStringLiteral("val"), QString()}};
    QTest::newRow("write empty access point") << 0x50 << hex("11000101")
                                              << QVariantMap {{QStringLiteral("table"), 17u},
                                                              {QStringLiteral("row"), 1u},
                                                              {QStringLiteral("col"), 1u},
                                                              {QStringLiteral("val"), QString()}};
    QTest::newRow("read register 49")
            << 0x91 << hex("31") << QVariantMap {{QStringLiteral("r"), 49u}};
    QTest::newRow("read register with parameters") << 0x91 << hex("130102")
                                                   << QVariantMap {{QStringLiteral("r"), 19u},
                                                                   {QStringLiteral("p1"), 1u},
                                                                   {QStringLiteral("p2"), 2u}};
    QTest::newRow("version") << 0x9D << hex("01") << QVariantMap {{QStringLiteral("type"), 1u}};
    QTest::newRow("device type") << 0xA5 << QByteArray() << QVariantMap();
    QTest::newRow("open check") << 0x92 << hex("0001")
                                << QVariantMap {{QStringLiteral("flags"), 0u},
                                                {QStringLiteral("type"), 1u}};
    QTest::newRow("open shift") << 0x9A << (hex("00") + VornText::toDevice(QStringLiteral("Смена")))
                                << QVariantMap {{QStringLiteral("flags"), 0u},
                                                {QStringLiteral("text"), QStringLiteral("Смена")}};
    QTest::newRow("print line") << 0x4C << VornText::toDevice(QStringLiteral("Итог"))
                                << QVariantMap {{QStringLiteral("text"), QStringLiteral("Итог")}};
    QTest::newRow("x report") << 0x67 << hex("02") << QVariantMap {{QStringLiteral("type"), 2u}};
    QTest::newRow("fs read") << 0xA4 << hex("41")
                             << QVariantMap {{QStringLiteral("sub"), 0x41u},
                                             {QStringLiteral("data"), QByteArray()}};
    QTest::newRow("document by number")
            << 0xAB << hex("0123") << QVariantMap {{QStringLiteral("number"), 123u}};
    QTest::newRow("document tlv") << 0xB6 << hex("0007")
                                  << QVariantMap {{QStringLiteral("number"), 7u}};
    QTest::newRow("document number in more bytes, leading zeros")
            << 0xAB << hex("0000000000000123") << QVariantMap {{QStringLiteral("number"), 123u}};
    QTest::newRow("largest document number")
            << 0xB6 << hex("4294967295") << QVariantMap {{QStringLiteral("number"), 4294967295u}};
    QTest::newRow("factory number")
            << 0x61 << hex("1234") << QVariantMap {{QStringLiteral("number"), 1234u}};
    QTest::newRow("activation") << 0xA6 << hex("01")
                                << QVariantMap {{QStringLiteral("preview"), 1u}};
    QTest::newRow("finish ticket") << 0x75 << QByteArray() << QVariantMap();
    QTest::newRow("position") << 0xE6 << positionBytes()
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
    QTest::newRow("check discount, percent")
            << 0x43
            << hex("00000000"
                   "0000009998")
            << QVariantMap {{QStringLiteral("flags"), 0u},
                            {QStringLiteral("type"), 0u},
                            {QStringLiteral("percent"), true},
                            {QStringLiteral("isDiscount"), true},
                            {QStringLiteral("value"), money(9998)}};
    QTest::newRow("position surcharge, sum") << 0xBA
                                             << hex("00010101"
                                                    "0000000150")
                                             << QVariantMap {{QStringLiteral("flags"), 0u},
                                                             {QStringLiteral("type"), 1u},
                                                             {QStringLiteral("percent"), false},
                                                             {QStringLiteral("isDiscount"), false},
                                                             {QStringLiteral("value"), money(150)}};
    QTest::newRow("print document")
            << 0xDE << QByteArray(R"({"data":{"lines":["A",{"tag":1008,"value":"x"}]}})")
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
    QTest::newRow("print document without one") << 0xDE << QByteArray() << QVariantMap();
}

void CodecTest::decodesTheConfiguratorsLayouts()
{
    QFETCH(int, code);
    QFETCH(QByteArray, parameters);
    QFETCH(QVariantMap, expected);

    QVariantMap data;
    QCOMPARE(int(FrCommandCodec::decode(quint8(code), parameters, data)), 0);
    verifyDecoded(data, expected);
}

void CodecTest::decodesWhatTheConfiguratorSends_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");
    // The parameters as the page that calls the operation means them.
    QTest::addColumn<QVariantMap>("expected");

    auto row = [](const char *name, Operation operation, int code, const QVariantMap &expected) {
        QTest::newRow(name) << operation << code << expected;
    };
    const QVariantMap none;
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
    breadWithSurcharge.insert(QStringLiteral("discount"),
                              QVariantMap {{QStringLiteral("percent"), false},
                                           {QStringLiteral("isDiscount"), false},
                                           {QStringLiteral("value"), money(120)}});

    row(
            "device state", [](FrCommandsController &c) { c.sendGetFrStateCommand(false); }, 0x3F,
            none);
    row(
            "cash in drawer", [](FrCommandsController &c) { c.sendGetFrMoneyCommand(); }, 0x4D,
            none);
    row(
            "shift totals", [](FrCommandsController &c) { c.sendGetFrCycleMoneyCommand(); }, 0x58,
            none);
    row("version", [](FrCommandsController &c) { c.sendGetFrVersionCommand(); }, 0x9D,
        {{QStringLiteral("type"), 1u}});
    row(
            "device type", [](FrCommandsController &c) { c.sendGetFrDeviceTypeCommand(); }, 0xA5,
            none);
    row(
            "print last check", [](FrCommandsController &c) { c.sendPrintLastCheckCommand(); },
            0x95, none);
    row("mode entry, default password", [](FrCommandsController &c) { c.sendSetModeCommand(4); },
        0x56, {{QStringLiteral("mode"), 4u}, {QStringLiteral("password"), 58u}});
    row("mode entry, stored password",
        [](FrCommandsController &c) {
            FrPortSettings().setConnPassword(QStringLiteral("12345678"));
            c.sendSetModeCommand(1);
        },
        0x56, {{QStringLiteral("mode"), 1u}, {QStringLiteral("password"), 12345678u}});
    row(
            "mode exit", [](FrCommandsController &c) { c.sendModeExitCommand(); }, 0x48, none);
    row("read table cell", [](FrCommandsController &c) { c.sendFrReadTableCell(2, 1, 91); }, 0x46,
        {{QStringLiteral("table"), 2u}, {QStringLiteral("row"), 1u}, {QStringLiteral("col"), 91u}});
    row("write the port cell",
        [](FrCommandsController &c) {
            c.sendFrSaveTableCell(2, 1, 91, qtkit::BCD::int2bcd(3333, 4));
        },
        0x50,
        {{QStringLiteral("table"), 2u},
         {QStringLiteral("row"), 1u},
         {QStringLiteral("col"), 91u},
         {QStringLiteral("val"), 3333u}});
    row("write an empty text cell as a zero byte",
        [](FrCommandsController &c) { c.sendFrSaveTableCell(17, 2, 1, {}, true); }, 0x50,
        {{QStringLiteral("table"), 17u},
         {QStringLiteral("row"), 2u},
         {QStringLiteral("col"), 1u},
         {QStringLiteral("val"), QString()}});
    row("set date", [](FrCommandsController &c) { c.sendFrSetDateCommand(QDate(2018, 3, 25)); },
        0x64, {{QStringLiteral("date"), QDate(2018, 3, 25)}});
    row("set time", [](FrCommandsController &c) { c.sendFrSetTimeCommand(QTime(9, 5, 7)); }, 0x4B,
        {{QStringLiteral("time"), QTime(9, 5, 7)}});
    row("set time zone", [](FrCommandsController &c) { c.sendFrTimezoneOffset(3); }, 0xD1,
        {{QStringLiteral("sign"), 0u}, {QStringLiteral("h"), 3u}});
    row(
            "read time zone", [](FrCommandsController &c) { c.sendFrGetTimezoneOffset(); }, 0xD2,
            none);
    row("fiscal tag",
        [](FrCommandsController &c) {
            c.sendFrSetRekvCommand(FrTlv::build(1055, hex("01"), false));
        },
        0xE8,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("cnt"), 1u},
         {QStringLiteral("num"), 0u},
         {QStringLiteral("data"), hex("1F04010001")}});
    row("activation", [](FrCommandsController &c) { c.sendFrActivationCommand(1); }, 0xA6,
        {{QStringLiteral("preview"), 1u}});
    row("open check", [](FrCommandsController &c) { c.sendCheckOpenCommand(2); }, 0x92,
        {{QStringLiteral("flags"), 0u}, {QStringLiteral("type"), 2u}});
    row("close check",
        [](FrCommandsController &c) {
            c.sendCheckCloseCommand(qtkit::FixNumber(100, qint64(15000)), 4);
        },
        0x4A,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("type"), 4u},
         {QStringLiteral("sum"), money(15000)}});
    row("close check in cash",
        [](FrCommandsController &c) { c.sendCheckCloseCommand(qtkit::FixNumber(100, qint64(99))); },
        0x4A,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("type"), 1u},
         {QStringLiteral("sum"), money(99)}});
    row(
            "cancel check", [](FrCommandsController &c) { c.sendCheckCancelCommand(); }, 0x59,
            none);
    row("open shift",
        [](FrCommandsController &c) { c.sendOpenCycleCommand(cp866(QStringLiteral("Смена 1"))); },
        0x9A, {{QStringLiteral("flags"), 0u}, {QStringLiteral("text"), QStringLiteral("Смена 1")}});
    row(
            "close shift", [](FrCommandsController &c) { c.sendCloseCycleCommand(); }, 0x5A, none);
    row(
            "common clearing", [](FrCommandsController &c) { c.sendCommonGashCommand(); }, 0x77,
            none);
    row(
            "registration report",
            [](FrCommandsController &c) { c.sendRegistrationReportCommand(); }, 0xA8, none);
    row("registration report by number",
        [](FrCommandsController &c) { c.sendBuildRegReportCommand(258); }, 0xDC,
        {{QStringLiteral("number"), 258u}});
    row("read fiscal tag", [](FrCommandsController &c) { c.sendReadTagCommand(1008); }, 0xE9,
        {{QStringLiteral("tag"), 1008u}, {QStringLiteral("num"), 0u}});
    row("settlement report", [](FrCommandsController &c) { c.sendReportWithoutGashCommand(9); },
        0x67, {{QStringLiteral("type"), 9u}});
    // The cash page's position: discount type 0 a discount, 1 a surcharge; discount sum type
    // 0 a percentage, 1 a sum.
    auto bread = [](quint8 discountType, qint64 discount, quint8 discountSummType, bool cancel) {
        return [=](FrCommandsController &c) {
            c.sendRegPostionCommand(cp866(QStringLiteral("Хлеб")),
                                    qtkit::FixNumber(100, qint64(1550)),
                                    qtkit::FixNumber(1000, qint64(2000)), discountType,
                                    qtkit::FixNumber(100, discount), discountSummType, 3, 2,
                                    "4600000000001", cancel);
        };
    };
    row("position with a percent discount", bread(0, 500, 0, false), 0xE6, breadWithDiscount);
    row("position storno with a surcharge sum", bread(1, 120, 1, true), 0xE7, breadWithSurcharge);
    row("payment",
        [](FrCommandsController &c) {
            c.sendCheckPaymentCommand(qtkit::FixNumber(100, qint64(1000)), 2);
        },
        0x99,
        {{QStringLiteral("flags"), 0u},
         {QStringLiteral("type"), 2u},
         {QStringLiteral("sum"), money(1000)}});
    row("cash in",
        [](FrCommandsController &c) {
            c.sendIntroductionCommand(qtkit::FixNumber(100, qint64(1)));
        },
        0x49, {{QStringLiteral("flags"), 0u}, {QStringLiteral("sum"), money(1)}});
    row("cash out",
        [](FrCommandsController &c) {
            c.sendEncashmentCommand(qtkit::FixNumber(100, qint64(123456)));
        },
        0x4F, {{QStringLiteral("flags"), 0u}, {QStringLiteral("sum"), money(123456)}});
    row(
            "close archive", [](FrCommandsController &c) { c.sendFnCloseArchiveCommand(); }, 0xA7,
            none);
    row("document by number", [](FrCommandsController &c) { c.sendFdByNumberReportCommand(1234); },
        0xAB, {{QStringLiteral("number"), 1234u}});
    row("document by number of eight digits",
        [](FrCommandsController &c) { c.sendFdByNumberReportCommand(10000000); }, 0xAB,
        {{QStringLiteral("number"), 10000000u}});
    row("document in tags", [](FrCommandsController &c) { c.sendFdByNumberTLVReportCommand(0); },
        0xB6, {{QStringLiteral("number"), 0u}});
    row("document in tags of five digits",
        [](FrCommandsController &c) { c.sendFdByNumberTLVReportCommand(12345); }, 0xB6,
        {{QStringLiteral("number"), 12345u}});
    row("document number of ten digits",
        [](FrCommandsController &c) { c.sendFdByNumberReportCommand(2147483647); }, 0xAB,
        {{QStringLiteral("number"), 2147483647u}});
    row("receipt ticket of a document",
        [](FrCommandsController &c) { c.sendFnReadCommand(0x41, hex("02010000")); }, 0xA4,
        {{QStringLiteral("sub"), 0x41u}, {QStringLiteral("data"), hex("02010000")}});
    row("documents without a ticket", [](FrCommandsController &c) { c.sendFnReadCommand(0x42); },
        0xA4, {{QStringLiteral("sub"), 0x42u}, {QStringLiteral("data"), QByteArray()}});
    row("register of addresses", [](FrCommandsController &c) { c.sendRegisterReadCommand(0x31); },
        0x91, {{QStringLiteral("r"), 49u}});
    row("register with parameters",
        [](FrCommandsController &c) { c.sendRegisterReadCommand(19, hex("0102")); }, 0x91,
        {{QStringLiteral("r"), 19u}, {QStringLiteral("p1"), 1u}, {QStringLiteral("p2"), 2u}});
    row("factory number",
        [](FrCommandsController &c) { c.sendSetFactoryNumberCommand(QStringLiteral("9876")); },
        0x61, {{QStringLiteral("number"), 9876u}});
}

void CodecTest::decodesWhatTheConfiguratorSends()
{
    QFETCH(Operation, operation);
    QFETCH(int, code);
    QFETCH(QVariantMap, expected);
    QFile::remove(FrPortSettings().filePath());

    const QByteArray command = sentCommand(operation);
    QVERIFY(!command.isEmpty());
    QCOMPARE(int(uchar(command.at(0))), code);
    QVariantMap data;
    QCOMPARE(int(FrCommandCodec::decode(quint8(code), command.mid(1), data)), 0);
    verifyDecoded(data, expected);
}

void CodecTest::checkModelReadsTheParameters()
{
    // The executors hand the whole parameter map to the check model.
    QVariantMap data;
    QCOMPARE(int(FrCommandCodec::decode(0xE6, positionBytes(), data)), 0);
    fiscal::CheckOperation position;
    position.setMap(data);
    QCOMPARE(position.itemName(), QStringLiteral("Хлеб"));
    QCOMPARE(position.price(), qtkit::FixNumber(100, qint64(1550)));
    QCOMPARE(position.quantity(), qtkit::FixNumber(1000, qint64(2000)));
    QCOMPARE(position.section(), 2);
    QCOMPARE(position.taxNumber(), 3);
    QCOMPARE(position.barcode(), QStringLiteral("4600000000001"));
    QVERIFY(position.hasDiscount());
    QVERIFY(!position.discount().percent());
    QVERIFY(position.discount().isDiscount());
    QCOMPARE(position.discount().value(), qtkit::FixNumber(100, qint64(100)));

    QCOMPARE(int(FrCommandCodec::decode(0x43,
                                        hex("00000000"
                                            "0000009998"),
                                        data)),
             0);
    fiscal::CheckDiscount discount;
    discount.setMap(data);
    QVERIFY(discount.percent());
    QCOMPARE(discount.value().toDouble(), 99.98);

    QCOMPARE(int(FrCommandCodec::decode(0x99, hex("00020000000250"), data)), 0);
    fiscal::CheckPayment payment;
    payment.setMap(data);
    QCOMPARE(payment.moneyType(), fiscal::MoneyTypeElectronic);
    QCOMPARE(payment.sum(), qtkit::FixNumber(100, qint64(250)));

    QCOMPARE(int(FrCommandCodec::decode(0xE8, hex("0001001F04010001"), data)), 0);
    const fiscal::FiscalDocPropertyFragment fragment(data);
    QVERIFY(fragment.isValid());
    QCOMPARE(fragment.count(), quint8(1));
    QCOMPARE(fragment.data(), hex("1F04010001"));
}

void CodecTest::refusesBadParameters_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<int>("result");

    QTest::newRow("unknown command") << 0x01 << QByteArray() << 0x7A;
    QTest::newRow("password cut short") << 0x56 << hex("01000058") << 0x14;
    QTest::newRow("password too long") << 0x56 << hex("010000005800") << 0x14;
    QTest::newRow("password not BCD") << 0x56 << hex("010000005A") << 0x13;
    QTest::newRow("state with a byte") << 0x3F << hex("00") << 0x14;
    QTest::newRow("position of 102 bytes") << 0xE6 << positionBytes().left(102) << 0x14;
    QTest::newRow("position of 104 bytes") << 0xE6 << positionBytes() + '\0' << 0x14;
    QTest::newRow("sum not BCD") << 0x4A << hex("000100000150F0") << 0x13;
    QTest::newRow("register with three parameters") << 0x91 << hex("13010203") << 0x14;
    QTest::newRow("register without number") << 0x91 << QByteArray() << 0x14;
    QTest::newRow("document not json") << 0xDE << QByteArray("{lines") << 0x13;
    QTest::newRow("document a list") << 0xDE << QByteArray("[1,2]") << 0x13;
    QTest::newRow("table command cut short") << 0x46 << hex("0200") << 0x14;
    QTest::newRow("document number of one byte") << 0xAB << hex("12") << 0x14;
    QTest::newRow("document number not BCD") << 0xB6 << hex("01A3") << 0x13;
    QTest::newRow("document number beyond 32 bits") << 0xAB << hex("4294967296") << 0x13;
    QTest::newRow("document number beyond 64 bits")
            << 0xB6 << hex("99999999999999999999999999") << 0x13;
    QTest::newRow("factory number of four bytes") << 0x61 << hex("00001234") << 0x14;
}

void CodecTest::refusesBadParameters()
{
    QFETCH(int, code);
    QFETCH(QByteArray, parameters);
    QFETCH(int, result);

    QVariantMap data;
    QCOMPARE(int(FrCommandCodec::decode(quint8(code), parameters, data)), result);
}

void CodecTest::badDatesAndTimesReachTheExecutorInvalid()
{
    // The executors answer an invalid date or time with their own result codes.
    QVariantMap data;
    QCOMPARE(int(FrCommandCodec::decode(0x64, hex("300218"), data)), 0);
    QVERIFY(!data.value(QStringLiteral("date")).toDate().isValid());
    QCOMPARE(int(FrCommandCodec::decode(0x64, hex("2A0318"), data)), 0);
    QVERIFY(!data.value(QStringLiteral("date")).toDate().isValid());
    QCOMPARE(int(FrCommandCodec::decode(0x4B, hex("246000"), data)), 0);
    QVERIFY(!data.value(QStringLiteral("time")).toTime().isValid());
    // A cell value that does not fit its cell reaches the table as nothing.
    QCOMPARE(int(FrCommandCodec::decode(0x50, hex("0200015B12345678"), data)), 0);
    QVERIFY(!data.value(QStringLiteral("val")).isValid());
}

void CodecTest::answersCarryTheResultMap_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QVariantMap>("result");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("bare success") << 0x48 << QVariantMap() << QVariantMap() << hex("5500");
    QTest::newRow("cash in drawer 1234.56")
            << 0x4D << QVariantMap() << money(123456) << hex("4D00000000123456");
    // The register keeps no shift totals: a bare success, never two sums a page would show.
    QTest::newRow("shift totals acknowledged")
            << 0x58 << QVariantMap() << QVariantMap() << hex("5500");
    QTest::newRow("payment balance and change")
            << 0x99 << QVariantMap()
            << QVariantMap {{QStringLiteral("balance"), money(1000)},
                            {QStringLiteral("change"), money(50)}}
            << hex("55000000001000"
                   "0000000050");
    QTest::newRow("negative balance is written as zero")
            << 0x99 << QVariantMap()
            << QVariantMap {{QStringLiteral("balance"), money(-500)},
                            {QStringLiteral("change"), money(500)}}
            << hex("55000000000000"
                   "0000000500");
    QTest::newRow("state code") << 0x45 << QVariantMap()
                                << QVariantMap {{QStringLiteral("mode"), 0x41},
                                                {QStringLiteral("flags"), 3}}
                                << hex("554103");
    QTest::newRow("time zone minus three")
            << 0xD2 << QVariantMap() << QVariantMap {{QStringLiteral("h"), -3}} << hex("55000103");
    QTest::newRow("fiscal tag") << 0xE9 << QVariantMap()
                                << QVariantMap {{QStringLiteral("cnt"), 2},
                                                {QStringLiteral("data"), hex("F0030100")}}
                                << hex("550002F0030100");
    QTest::newRow("port cell") << 0x46
                               << QVariantMap {{QStringLiteral("table"), 2},
                                               {QStringLiteral("col"), 91}}
                               << QVariantMap {{QStringLiteral("val"), 3333u}} << hex("5500003333");
    QTest::newRow("interface cell, not padded")
            << 0x46 << QVariantMap {{QStringLiteral("table"), 2}, {QStringLiteral("col"), 111}}
            << QVariantMap {{QStringLiteral("val"), QStringLiteral("eth0")}} << hex("550065746830");
    QTest::newRow("address cell") << 0x46
                                  << QVariantMap {{QStringLiteral("table"), 2},
                                                  {QStringLiteral("col"), 88}}
                                  << QVariantMap {{QStringLiteral("val"), 0xC0A80001u}}
                                  << hex("5500C0A80001");
    QTest::newRow("mac cell") << 0x46
                              << QVariantMap {{QStringLiteral("table"), 2},
                                              {QStringLiteral("col"), 87}}
                              << QVariantMap {{QStringLiteral("val"), hex("001A2B3C4D5E")}}
                              << hex("5500001A2B3C4D5E");
    QTest::newRow("register of addresses")
            << 0x91 << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 49},
                            {QStringLiteral("val"), QStringLiteral("10.0.0.7")}}
            << (hex("5500") + QByteArray("10.0.0.7"));
    QTest::newRow("money register")
            << 0x91 << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 10}, {QStringLiteral("val"), money(99)}}
            << hex("5500"
                   "00000000000099");
    QTest::newRow("serial number register")
            << 0x91 << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 22},
                            {QStringLiteral("val"), qlonglong(1234567890)}}
            << hex("55000000001234567890");
    QTest::newRow("counter register")
            << 0x91 << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 25}, {QStringLiteral("val"), 4096}}
            << hex("55000000004096");
    QTest::newRow("mode register")
            << 0x91 << QVariantMap()
            << QVariantMap {{QStringLiteral("r"), 19},
                            {QStringLiteral("val"), QVariantMap {{QStringLiteral("mode"), 1u},
                                                                 {QStringLiteral("submode"), 4u},
                                                                 {QStringLiteral("state"), 1u},
                                                                 {QStringLiteral("num"), 42},
                                                                 {QStringLiteral("docNum"), 7u}}}}
            << hex("5500010401000042"
                   "0000000007");
    QTest::newRow("empty map register")
            << 0x91 << QVariantMap()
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
    QCOMPARE(FrCommandCodec::answer(cmd).toHex(), answer.toHex());
}

void CodecTest::errorAnswerIsUCodeZero()
{
    FrCmd cmd(0x56);
    cmd.setResult(0x8C);
    cmd.setResultData({{QStringLiteral("balance"), money(1)}});
    QCOMPARE(FrCommandCodec::answer(cmd), hex("558C00"));
}

void CodecTest::coreBuiltAnswers()
{
    const auto impl = QSharedPointer<StubFormatterImpl>::create();
    VornValueFormatter::setImpl(impl);
    VornValueFormatter::setKktModel(200);
    VornValueFormatter::setKktName(QStringLiteral("КЕССА-01-ФА"));
    VornValueFormatter::setKktVersion(QStringLiteral("0001000001"));

    FrCmd state(0x3F);
    QCOMPARE(FrCommandCodec::answer(state), QByteArray(1, 'D') + QByteArray(29, '\x11'));

    // The configurator reads BCD bytes 2, 3, 4 and 5-6 as the four version parts.
    FrCmd version(0x9D, {{QStringLiteral("type"), 1u}});
    QCOMPARE(FrCommandCodec::answer(version), hex("55000001000001"));

    // The device name follows eleven bytes of type data.
    const QByteArray type = FrCommandCodec::answer(FrCmd(0xA5));
    QCOMPARE(type.left(11), hex("000301C8000000010000") + '\x01');
    QCOMPARE(VornText::fromDevice(type.mid(11)), QStringLiteral("КЕССА-01-ФА"));
    QVERIFY(impl->refreshes >= 2);

    VornValueFormatter::setImpl({});
    QCOMPARE(FrCommandCodec::answer(state), QByteArray(1, 'D') + QByteArray(29, '\0'));
}

void CodecTest::answersAsTheConfiguratorReadsThem()
{
    // A state record as the service builds it: mode 1, sub-mode 2 at offset 16.
    class ServiceLikeImpl : public IVornValueFormatterImpl
    {
    public:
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

    const FrState state(FrCommandCodec::answer(FrCmd(0x3F)));
    QCOMPARE(state.cashier(), 1);
    QCOMPARE(state.dateTime(), QDateTime(QDate(2018, 3, 25), QTime(14, 30)));
    QCOMPARE(state.serialNumber(), 1234);
    QCOMPARE(state.modeByte(), quint8(0x21));

    const FrVersionAnswer version(
            FrCommandCodec::answer(FrCmd(0x9D, {{QStringLiteral("type"), 1u}})));
    QCOMPARE(version.result(), quint8(0));
    QCOMPARE(version.part2(), 1);
    QCOMPARE(version.part4(), 1);

    const FrTypeAnswer type(FrCommandCodec::answer(FrCmd(0xA5)));
    QCOMPARE(type.error(), quint8(0));
    QCOMPARE(type.model(), quint8(200));
    QCOMPARE(VornText::fromDevice(type.name()), QStringLiteral("КЕССА-01-ФА"));

    FrCmd port(0x46, {{QStringLiteral("table"), 2u},
                      {QStringLiteral("row"), 1u},
                      {QStringLiteral("col"), 91u}});
    port.setResultData({{QStringLiteral("val"), 3333u}});
    const FrDataAnswer cell(FrCommandCodec::answer(port));
    QCOMPARE(cell.code(), quint8(0));
    QCOMPARE(qtkit::BCD::bcd2int(cell.data()), quint64(3333));

    FrCmd refused(0x56);
    refused.setResult(0x8C);
    QCOMPARE(FrSimpleAnswer(FrCommandCodec::answer(refused), 3).code(), quint8(0x8C));

    VornValueFormatter::setImpl({});
}

void CodecTest::valueToVornKeepsItsWidth_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("bcd day") << QVariant(25) << 0 << 1 << hex("25");
    QTest::newRow("bcd padded") << QVariant(1234u) << 0 << 4 << hex("00001234");
    QTest::newRow("bcd counter turns over") << QVariant(10000) << 0 << 2 << hex("0000");
    QTest::newRow("bcd as long as needed") << QVariant(123456) << 0 << 0 << hex("123456");
    QTest::newRow("bcd of a negative") << QVariant(-5) << 0 << 2 << hex("0000");
    QTest::newRow("binary") << QVariant(0xC0A80001u) << 1 << 4 << hex("C0A80001");
    QTest::newRow("binary padded") << QVariant(1) << 1 << 2 << hex("0001");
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

    if (type == VornValueFormatter::Bcd && width > 0 && value.toLongLong() >= 10000)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("turns over")));
    if (value.toLongLong() < 0)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("No unsigned number")));
    QCOMPARE(VornValueFormatter::valueToVorn(value, VornValueFormatter::ValueType(type),
                                             static_cast<signed char>(width))
                     .toHex(),
             bytes.toHex());
}

void CodecTest::versionBytesFromTheVersionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("default") << "0001000001" << hex("0001000001");
    QTest::newRow("other") << "1203000001" << hex("1203000001");
    QTest::newRow("short") << "101" << hex("0000000101");
    QTest::newRow("empty") << "" << hex("0000000000");
    QTest::newRow("not hex") << "00010x0001" << hex("0001000001");
}

void CodecTest::versionBytesFromTheVersionText()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, bytes);

    VornValueFormatter::setKktVersion(version);
    QCOMPARE(VornValueFormatter::kktVersionBytes().toHex(), bytes.toHex());
}

QTEST_GUILESS_MAIN(CodecTest)
#include "tst_codec.moc"
