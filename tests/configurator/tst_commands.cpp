/*
 * Checks the bytes that the command controller sends for each operation, and the error it reports
 * when an argument does not fit its field. Each data row carries an operation as a function, which
 * the test runs on a new controller while signal spies record what comes out. Accepted commands
 * appear at once through needSendCommand; refused ones send nothing and report through assyncError
 * once the event loop runs. Stored settings are the one state shared between rows, so their file
 * is removed before each. The remaining tests cover tag blocks and the pairing of task id and
 * command code.
 */
#include "protocol/frcommandscontroller.h"
#include "protocol/frtlv.h"
#include "settings/frportsettings.h"

#include "vornframe/frprotocol.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using qtkit::FixNumber;
using Operation = std::function<void(FrCommandsController &)>;
// Qt Test keeps column values as meta types, so the function type has to be registered, at global
// scope and before it is used in a column.
Q_DECLARE_METATYPE(Operation)

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The sum is counted in hundredths: money(15000) is 150.00 and goes out as the digits 0000015000.
FixNumber money(qint64 kopecks)
{
    return FixNumber(100, kopecks);
}

// Counted in thousandths, so quantity(1000) is one whole unit.
FixNumber quantity(qint64 thousandths)
{
    return FixNumber(1000, thousandths);
}

// Writes to the same settings the controller reads, so it has to run before the mode command. The
// rows call it inside their operation because the test removes the settings file first.
void withPassword(const QString &password)
{
    FrPortSettings().setConnPassword(password);
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layouts_data();
    void layouts();
    void refused_data();
    void refused();
    void tagBlockOfAnyLength();
    void parseTagBlock();
    void commandSendInfo();
};

void TestCommands::layouts_data()
{
    QTest::addColumn<Operation>("operation");
    // Command code and parameters, as they follow C1 02 tid 00 00 in the add request.
    QTest::addColumn<QByteArray>("command");

    // The parameter type turns each lambda into an Operation. Streamed straight into the row, a
    // lambda would not match the column's type.
    auto row = [](const char *name, Operation operation, const QByteArray &command) {
        QTest::newRow(name) << operation << command;
    };
    row(
            "state", [](FrCommandsController &c) { c.sendGetFrStateCommand(false); }, hex("3f"));
    row(
            "any command", [](FrCommandsController &c) { c.sendFrCommand(0x11, hex("0102")); },
            hex("110102"));
    row(
            "money", [](FrCommandsController &c) { c.sendGetFrMoneyCommand(); }, hex("4d"));
    row(
            "shift money", [](FrCommandsController &c) { c.sendGetFrCycleMoneyCommand(); },
            hex("58"));
    row(
            "version", [](FrCommandsController &c) { c.sendGetFrVersionCommand(); }, hex("9d01"));
    row(
            "device type", [](FrCommandsController &c) { c.sendGetFrDeviceTypeCommand(); },
            hex("a5"));
    row(
            "print last check", [](FrCommandsController &c) { c.sendPrintLastCheckCommand(); },
            hex("95"));
    // With no settings file the password goes out as 00000058. The password takes four bytes with
    // two decimal digits in each, after the byte for the mode.
    row(
            "mode entry, default password",
            [](FrCommandsController &c) { c.sendSetModeCommand(1); }, hex("560100000058"));
    row(
            "mode entry, stored password",
            [](FrCommandsController &c) {
                withPassword(QStringLiteral("12345678"));
                c.sendSetModeCommand(4);
            },
            hex("560412345678"));
    // Text that is not a number is sent as zeros. A number that does not fit, such as -1, is
    // refused instead, as refused_data() shows.
    row(
            "mode entry, password not a number",
            [](FrCommandsController &c) {
                withPassword(QStringLiteral("3x"));
                c.sendSetModeCommand(2);
            },
            hex("560200000000"));
    row(
            "mode exit", [](FrCommandsController &c) { c.sendModeExitCommand(); }, hex("48"));
    // The 2 takes one byte, the 1 takes two with the high byte first, and 91 is 5b.
    row(
            "read table cell", [](FrCommandsController &c) { c.sendFrReadTableCell(2, 1, 91); },
            hex("460200015b"));
    row(
            "save empty cell", [](FrCommandsController &c) { c.sendFrSaveTableCell(2, 1, 91, {}); },
            hex("500200015b"));
    // The last argument matters for an empty value: it adds one zero byte, where the row above
    // sends none.
    row(
            "save empty cell as zero byte",
            [](FrCommandsController &c) { c.sendFrSaveTableCell(2, 1, 91, {}, true); },
            hex("500200015b00"));
    row(
            "save cell",
            [](FrCommandsController &c) { c.sendFrSaveTableCell(3, 2, 1, hex("0d05")); },
            hex("50030002010d05"));
    // Day, month and the last two digits of the year, each as two decimal digits in a byte: 25
    // March 2018 gives 25 03 18.
    row(
            "set date", [](FrCommandsController &c) { c.sendFrSetDateCommand(QDate(2018, 3, 25)); },
            hex("64250318"));
    row(
            "set time", [](FrCommandsController &c) { c.sendFrSetTimeCommand(QTime(9, 5, 7)); },
            hex("4b090507"));
    row(
            "time zone", [](FrCommandsController &c) { c.sendFrTimezoneOffset(3); }, hex("d10003"));
    row(
            "read time zone", [](FrCommandsController &c) { c.sendFrGetTimezoneOffset(); },
            hex("d2"));
    // 1055 is 0x041f and goes out low byte first as 1f 04, followed by the length 1 as 01 00 and
    // the value. The bytes 00 01 00 in front come from build() when its last argument is false.
    row(
            "tag block",
            [](FrCommandsController &c) {
                c.sendFrSetRekvCommand(FrTlv::build(1055, hex("01"), false));
            },
            hex("e80001001f04010001"));
    // The members are built with true, so they lack the leading 00 01 00, which appears once for
    // the whole block. The outer length is 13, or 0d 00: 4 + 3 bytes for the first member and 4 +
    // 2 for the second.
    row(
            "composite tag block",
            [](FrCommandsController &c) {
                const QByteArray members = FrTlv::build(1085, hex("aabbcc"), true)
                                           + FrTlv::build(1086, hex("ddee"), true);
                c.sendFrSetRekvCommand(FrTlv::build(1084, members, false));
            },
            hex("e8000100"
                "3c040d00"
                "3d040300aabbcc"
                "3e040200ddee"));
    row(
            "activation", [](FrCommandsController &c) { c.sendFrActivationCommand(1); },
            hex("a601"));
    row(
            "open check", [](FrCommandsController &c) { c.sendCheckOpenCommand(2); },
            hex("920002"));
    row(
            "close check",
            [](FrCommandsController &c) { c.sendCheckCloseCommand(money(15000), 1); },
            hex("4a00010000015000"));
    // The second argument is left out and the same 01 is sent as in the row above.
    row(
            "close check in cash",
            [](FrCommandsController &c) { c.sendCheckCloseCommand(money(99)); },
            hex("4a00010000000099"));
    row(
            "cancel check", [](FrCommandsController &c) { c.sendCheckCancelCommand(); }, hex("59"));
    row(
            "open shift", [](FrCommandsController &c) { c.sendOpenCycleCommand("txt"); },
            hex("9a00") + "txt");
    row(
            "close shift", [](FrCommandsController &c) { c.sendCloseCycleCommand(); }, hex("5a"));
    row(
            "common clearing", [](FrCommandsController &c) { c.sendCommonGashCommand(); },
            hex("77"));
    row(
            "registration report",
            [](FrCommandsController &c) { c.sendRegistrationReportCommand(); }, hex("a8"));
    // 258 is 0x0102 and fills four bytes with the high byte first, unlike the tag number in the
    // next row, which goes low byte first.
    row(
            "document report", [](FrCommandsController &c) { c.sendBuildRegReportCommand(258); },
            hex("dc00000102"));
    row(
            "read tag", [](FrCommandsController &c) { c.sendReadTagCommand(1008); },
            hex("e9f00300"));
    row(
            "report without clearing",
            [](FrCommandsController &c) { c.sendReportWithoutGashCommand(2); }, hex("6702"));
    // The name is longer than its field of 64 bytes, so the expected command holds just its first
    // 64.
    const QByteArray name70 = QByteArray(70, 'N');
    // The price takes twelve digits, the quantity ten and the discount twelve. The 0x02 passed
    // after the discount goes out before the 0x01 passed ahead of it. The barcode is filled up to
    // 16 bytes with zeros.
    const QByteArray position = hex("00") + name70.left(64)
                                + hex("000000001234"
                                      "0000001000"
                                      "02"
                                      "01"
                                      "000000000050"
                                      "03"
                                      "04")
                                + "123" + QByteArray(13, '\0') + hex("00");
    // The name is captured by value because the operation runs after this function has returned.
    row(
            "position",
            [name70](FrCommandsController &c) {
                c.sendRegPostionCommand(name70, money(1234), quantity(1000), 0x01, money(50), 0x02,
                                        3, 4, "123", false);
            },
            hex("e6") + position);
    // Cancelling changes the command code from e6 to e7 and leaves the parameters as they were.
    row(
            "position cancelled",
            [name70](FrCommandsController &c) {
                c.sendRegPostionCommand(name70, money(1234), quantity(1000), 0x01, money(50), 0x02,
                                        3, 4, "123", true);
            },
            hex("e7") + position);
    // The name is filled up with 62 zero bytes, and of the twenty barcode digits sixteen are kept.
    row(
            "short name, long barcode",
            [](FrCommandsController &c) {
                c.sendRegPostionCommand("AB", money(1), quantity(1), 0, money(0), 0, 1, 1,
                                        QByteArray(20, '7'), false);
            },
            hex("e600") + "AB" + QByteArray(62, '\0')
                    + hex("000000000001"
                          "0000000001"
                          "00"
                          "00"
                          "000000000000"
                          "01"
                          "01")
                    + QByteArray(16, '7') + hex("00"));
    row(
            "payment", [](FrCommandsController &c) { c.sendCheckPaymentCommand(money(1000), 2); },
            hex("9900020000001000"));
    row(
            "cash in", [](FrCommandsController &c) { c.sendIntroductionCommand(money(1)); },
            hex("49000000000001"));
    row(
            "cash out", [](FrCommandsController &c) { c.sendEncashmentCommand(money(123456)); },
            hex("4f000000123456"));
    row(
            "close archive", [](FrCommandsController &c) { c.sendFnCloseArchiveCommand(); },
            hex("a7"));
    row(
            "document by number",
            [](FrCommandsController &c) { c.sendFdByNumberReportCommand(1234); }, hex("ab1234"));
    row(
            "document by number as tags",
            [](FrCommandsController &c) { c.sendFdByNumberTLVReportCommand(56); }, hex("b60056"));
    // Up to four digits the number takes two bytes; the fifth digit makes it three, 01 00 00. The
    // field grows with the number instead of being cut.
    row(
            "document number of five digits",
            [](FrCommandsController &c) { c.sendFdByNumberReportCommand(10000); }, hex("ab010000"));
    row(
            "largest document number the report page takes",
            [](FrCommandsController &c) { c.sendFdByNumberTLVReportCommand(10000000); },
            hex("b610000000"));
    row(
            "fiscal storage read", [](FrCommandsController &c) { c.sendFnReadCommand(0x41); },
            hex("a441"));
    row(
            "fiscal storage read with data",
            [](FrCommandsController &c) { c.sendFnReadCommand(0x42, hex("0102")); },
            hex("a4420102"));
    row(
            "register read", [](FrCommandsController &c) { c.sendRegisterReadCommand(5); },
            hex("9105"));
    row(
            "register read with data",
            [](FrCommandsController &c) { c.sendRegisterReadCommand(5, hex("01")); },
            hex("910501"));
    row(
            "factory number",
            [](FrCommandsController &c) { c.sendSetFactoryNumberCommand(QStringLiteral("1234")); },
            hex("611234"));
    // As with the password, text that is not a number is sent as zeros and not refused.
    row(
            "factory number not a number",
            [](FrCommandsController &c) { c.sendSetFactoryNumberCommand(QStringLiteral("12a")); },
            hex("610000"));
}

void TestCommands::layouts()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, command);
    // A password stored by an earlier row would otherwise replace the default one in this row.
    QFile::remove(FrPortSettings().filePath());

    FrCommandsController controller;
    QSignalSpy sent(&controller, &FrCommandsController::needSendCommand);
    operation(controller);
    QCOMPARE(sent.count(), 1);
    // A new controller gives its first command the id 2, which is also the third byte of the
    // header compared below.
    QCOMPARE(sent.at(0).at(0).value<quint8>(), quint8(2));
    QCOMPARE(sent.at(0).at(1).toByteArray().toHex(),
             QByteArray(hex("c102020000") + command).toHex());
}

void TestCommands::refused_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");

    auto row = [](const char *name, Operation operation, int code) {
        QTest::newRow(name) << operation << code;
    };
    row(
            "negative sum", [](FrCommandsController &c) { c.sendCheckCloseCommand(money(-1), 1); },
            FrResult::WrongSum);
    // The sum field has five bytes, room for ten digits, and this value has eleven.
    row(
            "sum of eleven digits",
            [](FrCommandsController &c) { c.sendIntroductionCommand(money(10000000000)); },
            FrResult::WrongSum);
    // The payment type has one byte, room for two digits, so 99 is the largest that fits.
    row(
            "payment type of three digits",
            [](FrCommandsController &c) { c.sendCheckPaymentCommand(money(1), 100); },
            FrResult::WrongMoneyType);
    row(
            "negative quantity",
            [](FrCommandsController &c) {
                c.sendRegPostionCommand("A", money(1), quantity(-1000), 0, money(0), 0, 1, 1, "",
                                        false);
            },
            FrResult::WrongQuantity);
    row(
            "negative discount",
            [](FrCommandsController &c) {
                c.sendRegPostionCommand("A", money(1), quantity(1), 0, money(-5), 0, 1, 1, "",
                                        false);
            },
            FrResult::WrongDiscount);
    // The price field is wider than the one for sums: six bytes hold twelve digits, and this value
    // has thirteen.
    row(
            "price of thirteen digits",
            [](FrCommandsController &c) {
                c.sendRegPostionCommand("A", money(1000000000000), quantity(1), 0, money(0), 0, 1,
                                        1, "", false);
            },
            FrResult::WrongSum);
    // The year is sent as two digits, so 1999 could not be told from 2099.
    row(
            "year 1999", [](FrCommandsController &c) { c.sendFrSetDateCommand(QDate(1999, 1, 1)); },
            FrResult::WrongDate);
    row(
            "no date", [](FrCommandsController &c) { c.sendFrSetDateCommand(QDate()); },
            FrResult::WrongDate);
    row(
            "no time", [](FrCommandsController &c) { c.sendFrSetTimeCommand(QTime()); },
            FrResult::WrongTime);
    row(
            "time zone west", [](FrCommandsController &c) { c.sendFrTimezoneOffset(-3); },
            FrResult::WrongFormat);
    row(
            "report type", [](FrCommandsController &c) { c.sendReportWithoutGashCommand(100); },
            FrResult::WrongReportType);
    row(
            "negative document number",
            [](FrCommandsController &c) { c.sendFdByNumberReportCommand(-1); },
            FrResult::WrongFormat);
    row(
            "negative document number as tags",
            [](FrCommandsController &c) { c.sendFdByNumberTLVReportCommand(-1); },
            FrResult::WrongFormat);
    // This is a valid number, so it is not replaced by zeros like "3x" but refused.
    row(
            "negative password",
            [](FrCommandsController &c) {
                withPassword(QStringLiteral("-1"));
                c.sendSetModeCommand(1);
            },
            FrResult::UnacceptablePassword);
    // Four bytes hold eight digits; the ninth has no place.
    row(
            "password of nine digits",
            [](FrCommandsController &c) {
                withPassword(QStringLiteral("123456789"));
                c.sendSetModeCommand(1);
            },
            FrResult::UnacceptablePassword);
    // The factory number takes two bytes, so 9999 is the largest that fits.
    row(
            "factory number of five digits",
            [](FrCommandsController &c) { c.sendSetFactoryNumberCommand(QStringLiteral("10000")); },
            FrResult::UnacceptableFactoryNumber);
    row(
            "more data than a frame carries",
            [](FrCommandsController &c) {
                c.sendFrCommand(FrCommand::WriteTableCell, QByteArray(16250, 'x'));
            },
            FrResult::WrongLength);
}

void TestCommands::refused()
{
    QFETCH(Operation, operation);
    QFETCH(int, code);
    QFile::remove(FrPortSettings().filePath());

    FrCommandsController controller;
    QSignalSpy sent(&controller, &FrCommandsController::needSendCommand);
    QSignalSpy errors(&controller, &FrCommandsController::assyncError);
    operation(controller);
    // Nothing goes out, and the error reaches the caller only after the call has returned
    // its task id.
    QCOMPARE(sent.count(), 0);
    QCOMPARE(errors.count(), 0);
    // The wait runs the event loop, which lets the postponed error through.
    QVERIFY(errors.wait());
    QCOMPARE(errors.at(0).at(0).value<quint8>(), quint8(2));
    // The error has the form of a three-byte answer: 55, the error code and a zero.
    QCOMPARE(errors.at(0).at(1).toByteArray().toHex(),
             QByteArray(hex("55") + char(code) + hex("00")).toHex());

    // The queue is not blocked by the refused command.
    QCOMPARE(int(controller.sendModeExitCommand()), 3);
    QCOMPARE(sent.count(), 1);
}

void TestCommands::tagBlockOfAnyLength()
{
    const QByteArray block = FrTlv::build(1008, QByteArray(300, 'a'), false);
    // After the leading 00 01 00 come 1008 as f0 03 and the length 300, which is 0x012c, as 2c 01.
    QCOMPARE(block.left(7).toHex(), QByteArray("000100f0032c01"));
    // Seven bytes of header and 300 of value.
    QCOMPARE(block.size(), 307);
    // The length has two bytes and reaches 65535 at most. A longer value gives an empty block
    // instead of a cut one.
    QVERIFY(FrTlv::build(1008, QByteArray(70000, 'a'), false).isEmpty());
}

void TestCommands::parseTagBlock()
{
    const FrTlv tlv = FrTlv::parse(hex("1f04010001"));
    QCOMPARE(int(tlv.tag()), 1055);
    QCOMPARE(tlv.value().toHex(), QByteArray("01"));
    // The header claims five bytes but one follows. The tag is still read and the value stays
    // empty, so an empty value can also mean a damaged block.
    const FrTlv wrongLength = FrTlv::parse(hex("1f04050001"));
    QCOMPARE(int(wrongLength.tag()), 1055);
    QVERIFY(wrongLength.value().isEmpty());
    // Four bytes make a header without the value it announces, and here even the tag comes back as
    // 0.
    QCOMPARE(int(FrTlv::parse(hex("1f040100")).tag()), 0);
}

void TestCommands::commandSendInfo()
{
    const CommandSendInfo info(5, FrCommand::CashInDrawer);
    QCOMPARE(int(info.tid()), 5);
    QCOMPARE(info.code(), FrCommand::CashInDrawer);
    // The command code is the high byte and the task id the low one: 4D and 05.
    QCOMPARE(int(info.value()), 0x4D05);

    FrCommandsController controller;
    // The send call returns the id and code the command was queued with, which lets a caller match
    // a later answer or error to it.
    const CommandSendInfo queued = controller.sendGetFrMoneyCommand();
    QCOMPARE(int(queued.tid()), 2);
    QCOMPARE(queued.code(), FrCommand::CashInDrawer);
}

// The application object made here provides the event loop that the postponed errors need.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
