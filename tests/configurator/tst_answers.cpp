/*
 * Feeds fixed byte sequences to the classes that decode a device's answers and compares each
 * decoded field with the expected value, so no device is involved. For the parameterised tests, a
 * data function fills a table and its test function builds one decoder per row. Whole, cut and
 * malformed inputs sit side by side. The decoders are expected to report bad input through
 * ordinary values: zeros, empty arrays, null dates or the code 0xFF. Changing such a fallback
 * therefore means changing the rows that state it.
 */
#include "sampleanswers.h"

#include "protocol/fnstateanswer.h"
#include "protocol/fnvalidityanswer.h"
#include "protocol/frcommandanswer.h"
#include "protocol/frdataanswer.h"
#include "protocol/frsimpleanswer.h"
#include "protocol/frstatecommandanswer.h"
#include "protocol/frtypeanswer.h"
#include "protocol/frversionanswer.h"
#include "protocol/tablereadcommandanswer.h"

#include <QtTest>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in some rows only
// group the bytes: "a70555 8c00" gives a7 05 55 8c 00.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// Qt Test pairs a slot with its data function by the _data suffix and calls the slot once per row.
// The names and types given to addColumn must match the QFETCH lines exactly, or the fetch fails
// at run time.
class TestAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandAnswer_data();
    void commandAnswer();
    void state_data();
    void state();
    void stateCommandAnswer();
    void tableReadAnswer_data();
    void tableReadAnswer();
    void simpleAnswer_data();
    void simpleAnswer();
    void dataAnswer_data();
    void dataAnswer();
    void typeAnswer_data();
    void typeAnswer();
    void fnStateAnswer();
    void fnStateAnswerShortOrFailed();
    void fnStateTexts_data();
    void fnStateTexts();
    void fnValidityAnswer();
    void versionAnswer_data();
    void versionAnswer();
};

// The first byte is the code. With 0xA6 and 0xA7 the second byte is a sub-code and the data starts
// after it: a7 05 55 8c 00 gives sub-code 5 and data 55 8c 00. With 0xA3 no sub-code is taken, so
// 55 00 is all data.
void TestAnswers::commandAnswer_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("async, task id only") << 0xF0 << hex("a605") << 0xA6 << 5 << QByteArray();
    QTest::newRow("async with answer") << 0xF0 << hex("a70555 8c00") << 0xA7 << 5 << hex("558c00");
    QTest::newRow("result request") << 7 << hex("a35500") << 0xA3 << 0 << hex("5500");
    QTest::newRow("one byte") << 7 << hex("a1") << 0xA1 << 0 << QByteArray();
    // An empty frame still keeps the id passed beside it; only the code, sub-code and data fall
    // back to zero or empty.
    QTest::newRow("empty") << 7 << QByteArray() << 0 << 0 << QByteArray();
}

void TestAnswers::commandAnswer()
{
    QFETCH(int, id);
    QFETCH(QByteArray, frame);
    QFETCH(int, code);
    QFETCH(int, subCode);
    QFETCH(QByteArray, data);
    const FrCommandAnswer answer(quint8(id), frame);
    // QCOMPARE needs the same type on both sides, and the columns are int, hence the casts. Byte
    // arrays are compared as hex to make a failure readable.
    QCOMPARE(int(answer.id()), id);
    QCOMPARE(int(answer.code()), code);
    QCOMPARE(int(answer.subCode()), subCode);
    QCOMPARE(answer.data().toHex(), data.toHex());
}

void TestAnswers::state_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("cashier");
    QTest::addColumn<int>("cashbox");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<bool>("flags");
    QTest::addColumn<int>("serial");
    QTest::addColumn<int>("modeByte");

    const QDateTime stamp(QDate(2018, 3, 25), QTime(14, 30));
    QTest::newRow("whole answer") << StateAnswer << 1 << 1 << stamp << true << 1234 << 0x21;
    // A cut answer keeps the fields that arrived whole. Nine bytes still give cashier, cashbox and
    // time, while flags, serial number and mode byte read as zero.
    QTest::newRow("cut after the time")
            << StateAnswer.left(9) << 1 << 1 << stamp << false << 0 << 0;
    // Bytes 0 to 16 remain, which is enough for the serial number, but the mode byte lies beyond
    // them.
    QTest::newRow("cut before the mode byte")
            << StateAnswer.left(17) << 1 << 1 << stamp << true << 1234 << 0;
    // Works on a copy, as StateAnswer is shared by other tests. The date takes three bytes from
    // offset 3; an impossible date yields a null date and time without spoiling the fields after
    // it.
    QByteArray february = StateAnswer;
    february.replace(3, 3, hex("180230"));
    QTest::newRow("30 February") << february << 1 << 1 << QDateTime() << true << 1234 << 0x21;
    QByteArray noMarker = StateAnswer;
    // 'U' is 0x55, the byte that opens the simple and data answers. A state answer opens with
    // 0x44, so here the whole content is ignored.
    noMarker[0] = 'U';
    QTest::newRow("no marker") << noMarker << 0 << 0 << QDateTime() << false << 0 << 0;
    QTest::newRow("marker only") << hex("44") << 0 << 0 << QDateTime() << false << 0 << 0;
}

void TestAnswers::state()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, cashier);
    QFETCH(int, cashbox);
    QFETCH(QDateTime, dateTime);
    QFETCH(bool, flags);
    QFETCH(int, serial);
    QFETCH(int, modeByte);

    const FrState state(answer);
    QCOMPARE(state.cashier(), cashier);
    QCOMPARE(state.cashboxNumber(), cashbox);
    QCOMPARE(state.dateTime(), dateTime);
    // One column serves bits 0, 1 and 3, because they are either all set or all lost with the cut.
    // Bits 5 to 7 stay clear in each row.
    QCOMPARE(state.flagBit0(), flags);
    QCOMPARE(state.flagBit1(), flags);
    QCOMPARE(state.flagBit3(), flags);
    QVERIFY(!state.flagBit5() && !state.flagBit6() && !state.flagBit7());
    QCOMPARE(state.serialNumber(), serial);
    QCOMPARE(int(state.modeByte()), modeByte);
    // The mode is the low half of the mode byte: 0x21 gives 1.
    QCOMPARE(int(state.mode()), modeByte & 0x0F);
    // A zero mode byte means select mode, so an answer that was cut or rejected also reports
    // select mode. The predicate alone does not prove that a state was received.
    QCOMPARE(state.isSelectMode(), modeByte == 0);
}

// The command layer takes off the code and sub-code, here a6 09, and the remaining bytes must
// decode as a state. A default-constructed answer must also offer a state, with mode 0.
void TestAnswers::stateCommandAnswer()
{
    const FrStateCommandAnswer answer(0xF0, hex("a609") + StateAnswer);
    QCOMPARE(int(answer.subCode()), 9);
    QCOMPARE(answer.data(), StateAnswer);
    QCOMPARE(int(answer.state().modeByte()), 0x21);
    QCOMPARE(int(FrStateCommandAnswer().state().mode()), 0);

    FrState state;
    // 0x14 has the low half 4 but must not count as programming mode: these predicates compare the
    // whole byte, unlike mode().
    for (const int modeByte : {0, 4, 5, 6, 0x14}) {
        state.setModeByte(quint8(modeByte));
        QCOMPARE(state.isSelectMode(), modeByte == 0);
        QCOMPARE(state.isProgrammingMode(), modeByte == 4);
        QCOMPARE(state.isFactoryNumberMode(), modeByte == 5);
        QCOMPARE(state.isFnAccessMode(), modeByte == 6);
    }
}

// After the code a3 come the marker 55, the error byte and the value: a3 55 00 12 34 gives error 0
// and value 12 34. With a non-zero error the trailing bytes are not taken as a value.
void TestAnswers::tableReadAnswer_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("value") << hex("a3550012 34") << 0 << hex("1234");
    QTest::newRow("error") << hex("a3559100") << 0x91 << QByteArray();
    // Error 0 with an empty value: a caller has to check the value too, since a frame that ends at
    // the error byte looks like success.
    QTest::newRow("too short") << hex("a35500") << 0 << QByteArray();
}

void TestAnswers::tableReadAnswer()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, error);
    QFETCH(QByteArray, value);
    const TableReadCommandAnswer answer(7, frame);
    QCOMPARE(int(answer.error()), error);
    QCOMPARE(answer.value().toHex(), value.toHex());
}

// The expected size is an exact length, and a mismatch gives 0xFF. For size 3 the answer must be
// 55, code, 00; for size 2 it is 55, code.
void TestAnswers::simpleAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("expectedSize");
    QTest::addColumn<int>("code");
    QTest::newRow("three bytes") << hex("558c00") << 3 << 0x8C;
    QTest::newRow("two of three") << hex("558c") << 3 << 0xFF;
    QTest::newRow("four of three") << hex("558c0000") << 3 << 0xFF;
    QTest::newRow("third byte not zero") << hex("558c01") << 3 << 0xFF;
    QTest::newRow("no marker") << hex("448c00") << 3 << 0xFF;
    QTest::newRow("two bytes") << hex("5566") << 2 << 0x66;
    QTest::newRow("three of two") << hex("556600") << 2 << 0xFF;
    // Size 0 switches off the length and marker checks: the second byte is the code even though
    // the first is 00. At least two bytes are still needed, as the next row shows.
    QTest::newRow("any size") << hex("0066aabb") << 0 << 0x66;
    QTest::newRow("any size, one byte") << hex("55") << 0 << 0xFF;
}

void TestAnswers::simpleAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, expectedSize);
    QFETCH(int, code);
    QCOMPARE(int(FrSimpleAnswer(answer, expectedSize).code()), code);
}

// The layout is 55, code, data. Two bytes are too few even when the code is 0, and an error code
// leaves the data empty although a byte follows it.
void TestAnswers::dataAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("success with data") << hex("55001234") << 0 << hex("1234");
    QTest::newRow("error") << hex("559100") << 0x91 << QByteArray();
    QTest::newRow("two bytes") << hex("5500") << 0xFF << QByteArray();
    QTest::newRow("no marker") << hex("44001234") << 0xFF << QByteArray();
}

void TestAnswers::dataAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    QFETCH(QByteArray, data);
    const FrDataAnswer record(answer);
    QCOMPARE(int(record.code()), code);
    QCOMPARE(record.data().toHex(), data.toHex());
}

void TestAnswers::typeAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("name");
    // Error, protocol, type and model take one byte each, then two bytes of mode and five of
    // version. Whatever follows these eleven bytes is the name.
    const QByteArray head = hex("00010203"
                                "0405"
                                "0607080910");
    QTest::newRow("eleven bytes") << head << hex("0405") << hex("0607080910") << QByteArray();
    QTest::newRow("with a name") << head + QByteArray("KASSA") << hex("0405") << hex("0607080910")
                                 << QByteArray("KASSA");
    QTest::newRow("six bytes") << head.left(6) << hex("0405") << QByteArray() << QByteArray();
    // Only one of the two mode bytes is left, so the mode is empty rather than half filled.
    QTest::newRow("five bytes") << head.left(5) << QByteArray() << QByteArray() << QByteArray();
}

void TestAnswers::typeAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, name);
    const FrTypeAnswer record(answer);
    // These four are constants because even the shortest row keeps the first four bytes.
    QCOMPARE(int(record.error()), 0);
    QCOMPARE(int(record.protocol()), 1);
    QCOMPARE(int(record.type()), 2);
    QCOMPARE(int(record.model()), 3);
    QCOMPARE(record.mode().toHex(), mode.toHex());
    QCOMPARE(record.version().toHex(), version.toHex());
    QCOMPARE(record.name(), name);
}

void TestAnswers::fnStateAnswer()
{
    QByteArray fnNumber("9999078900001234");
    // The number field is 16 bytes wide but ends at the first zero byte, so the digits after
    // position 12 must not appear in the result.
    fnNumber[12] = '\0';
    // Date and time are plain binary here: 12 03 19 0e 1e is 18, 3, 25, 14, 30. The last four
    // bytes are little-endian: 02 01 00 00 is 0x0102, or 258.
    const QByteArray state = hex("03"
                                 "04"
                                 "01"
                                 "ff"
                                 "81"
                                 "1203190e1e")
                             + fnNumber + hex("02010000");
    const FnStateAnswer answer(hex("5500") + state);
    QCOMPARE(int(answer.result()), 0);
    QCOMPARE(int(answer.phase()), 3);
    QCOMPARE(int(answer.currentDocument()), 4);
    QCOMPARE(int(answer.documentData()), 1);
    QCOMPARE(int(answer.warnings()), 0x81);
    QCOMPARE(answer.dateTime(), QDateTime(QDate(2018, 3, 25), QTime(14, 30)));
    QCOMPARE(answer.fnNumber(), QStringLiteral("999907890000"));
    QCOMPARE(answer.lastDocumentNumber(), quint32(258));
}

// Fields missing from a short successful answer read as zero, null or empty. With an error code
// the bytes behind it are not decoded, so phase stays 0 despite the 03. A bare 55 00 has no state
// at all and counts as failed, 0xFF.
void TestAnswers::fnStateAnswerShortOrFailed()
{
    const FnStateAnswer shortAnswer(hex("5500"
                                        "03040100"));
    QCOMPARE(int(shortAnswer.documentData()), 1);
    QCOMPARE(int(shortAnswer.warnings()), 0);
    QVERIFY(shortAnswer.dateTime().isNull());
    QVERIFY(shortAnswer.fnNumber().isEmpty());

    const FnStateAnswer failed(hex("55d4"
                                   "0304"));
    QCOMPARE(int(failed.result()), 0xD4);
    QCOMPARE(int(failed.phase()), 0);
    QCOMPARE(int(FnStateAnswer(hex("5500")).result()), 0xFF);
}

// The bytes are phase, document, document data, one byte without a text here, and warnings.
// Warning texts are joined with a full stop and a space, with none at the end: 0x81 has two bits
// set and gives two sentences, 0x8f has five and gives five.
void TestAnswers::fnStateTexts_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("documentData");
    QTest::addColumn<QString>("warnings");
    QTest::newRow("fiscal, critical")
            << hex("03 12 00 00 81") << QStringLiteral("Фискальный режим")
            << QStringLiteral("Отчет об изменении параметров регистрации ККТ в связи с заменой ФН")
            << QStringLiteral("нет данных")
            << QStringLiteral("Критическая ошибка ФН. Срочная замена КС");
    QTest::newRow("all warnings") << hex("0f 17 01 00 8f")
                                  << QStringLiteral("Чтение данных из архива ФН")
                                  << QStringLiteral("Отчет о текущем состоянии расчетов")
                                  << QStringLiteral("получены")
                                  << QStringLiteral(
                                             "Критическая ошибка ФН. Срочная замена КС. "
                                             "Исчерпание ресурса КС. Переполнение памяти ФН. "
                                             "Превышено время ожидания ответа ОФД");
    // Unknown phase, document and data values give empty texts. 0x70 sets only bits 4 to 6, which
    // have no text, so the warnings read as none.
    QTest::newRow("no warnings, unknown values") << hex("02 03 02 00 70") << QString() << QString()
                                                 << QString() << QStringLiteral("нет");
}

void TestAnswers::fnStateTexts()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, phase);
    QFETCH(QString, document);
    QFETCH(QString, documentData);
    QFETCH(QString, warnings);
    const FnStateAnswer answer(hex("5500") + state);
    QCOMPARE(answer.phaseText(), phase);
    QCOMPARE(answer.currentDocumentText(), document);
    QCOMPARE(answer.documentDataText(), documentData);
    QCOMPARE(answer.warningsText(), warnings);
}

// The date is three binary bytes, 1a 0c 1f for 26, 12, 31, with midnight as the time; the two
// counts follow, and 1e is 30. A missing count reads as 0. An answer of two bytes gives 0xFF, so
// its own code d5 is lost.
void TestAnswers::fnValidityAnswer()
{
    const FnValidityAnswer answer(hex("5500"
                                      "1a0c1f"
                                      "05"
                                      "1e"));
    QCOMPARE(int(answer.result()), 0);
    QCOMPARE(answer.dateTime(), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    QCOMPARE(int(answer.count1()), 5);
    QCOMPARE(int(answer.count2()), 30);

    const FnValidityAnswer dateOnly(hex("5500"
                                        "1a0c1f"));
    QCOMPARE(dateOnly.dateTime().date(), QDate(2026, 12, 31));
    QCOMPARE(int(dateOnly.count1()), 0);
    QCOMPARE(int(FnValidityAnswer(hex("55d5")).result()), 0xFF);
}

// Version bytes are read by their hex digits as decimal: 12 means 12, not 18, and the pair 12 34
// makes part 4 equal to 1234.
void TestAnswers::versionAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("parts");
    QTest::newRow("whole") << hex("5500"
                                  "03"
                                  "12"
                                  "45"
                                  "1234")
                           << 0 << QList<int> {3, 12, 45, 1234};
    // Half of part 4 is not used: it becomes 0, not 12, while the first three parts survive.
    QTest::newRow("part 4 cut") << hex("5500"
                                       "03"
                                       "12"
                                       "45"
                                       "12")
                                << 0 << QList<int> {3, 12, 45, 0};
    QTest::newRow("error") << hex("55a3"
                                  "03")
                           << 0xA3 << QList<int> {0, 0, 0, 0};
    // Unlike the two fn answers above, a version answer of two bytes keeps its code; only a single
    // byte gives 0xFF.
    QTest::newRow("two bytes") << hex("5566") << 0x66 << QList<int> {0, 0, 0, 0};
    QTest::newRow("one byte") << hex("55") << 0xFF << QList<int> {0, 0, 0, 0};
}

void TestAnswers::versionAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, result);
    QFETCH(QList<int>, parts);
    const FrVersionAnswer record(answer);
    QCOMPARE(int(record.result()), result);
    // The extra parentheses are required: the preprocessor would otherwise split the braced list
    // at its commas into several macro arguments.
    QCOMPARE((QList<int> {record.part1(), record.part2(), record.part3(), record.part4()}), parts);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestAnswers)
#include "tst_answers.moc"
