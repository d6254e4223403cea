/*
 * Checks the texts looked up for error codes, modes and mode bytes, and the conversions between
 * integers and byte arrays in both byte orders. Four of the tests are table-driven: Qt Test fills
 * a table from the slot with the same name plus _data, then runs the test once per row, and QFETCH
 * takes the row's values by column name. The other two run through the whole code range or compare
 * fixed values directly. The tests share no state, so a new row or test cannot disturb the others.
 */
#include "protocol/byteorder.h"
#include "protocol/frmodenames.h"

#include "vornframe/frerrortext.h"

#include <QtTest>

// Qt Test finds the tests through the private slots, and pairs each with its table by the _data
// suffix; renaming one of a pair without the other breaks the link.
class TestTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void errorText_data();
    void errorText();
    void everyListedCodeHasItsOwnText();
    void modeName_data();
    void modeName();
    void subModeName_data();
    void subModeName();
    void readBytes_data();
    void readBytes();
    void writeBytes();
};

void TestTexts::errorText_data()
{
    // The name and type of a column must match the QFETCH that reads it, and each row streams its
    // values in the order of the columns.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 0x00 << QStringLiteral("Ошибок нет");
    QTest::newRow("wrong password") << 0x8C << QStringLiteral("Неверный пароль");
    QTest::newRow("last listed") << 0xF2 << QStringLiteral("Не хватает реквизитов");
    // An unlisted code falls back to its number in lowercase hex without a leading zero: 0x02
    // gives 2, 0xF3 gives f3.
    QTest::newRow("one digit") << 0x02 << QStringLiteral("Код ошибки: 2");
    QTest::newRow("f3") << 0xF3 << QStringLiteral("Код ошибки: f3");
    QTest::newRow("ff") << 0xFF << QStringLiteral("Код ошибки: ff");
    // The tab inside the text is part of what is expected; a space in its place would fail the
    // row.
    QTest::newRow("tab") << 0xE4
                         << QStringLiteral("Сумма сторно налога больше суммы зарегистрированного "
                                           "налога данного\tтипа");
    // Built from its code point, so that it cannot be mistaken for a hyphen in the source. In the
    // rows below + binds tighter than <<, so the joined text goes in as one value.
    const QString dash = QString(QChar(0x2013));
    QTest::newRow("en dash 82") << 0x82
                                << QStringLiteral("Открыт чек аннулирования ") + dash
                                           + QStringLiteral(" операция невозможна");
    QTest::newRow("en dash 87") << 0x87
                                << QStringLiteral("Открыт чек возврата ") + dash
                                           + QStringLiteral(" операция невозможна");
    QTest::newRow("en dash 89") << 0x89
                                << QStringLiteral("Открыт чек продажи ") + dash
                                           + QStringLiteral(" операция невозможна");
    QTest::newRow("en dash 9A") << 0x9A
                                << QStringLiteral("Чек закрыт ") + dash
                                           + QStringLiteral(" операция невозможна");
    QTest::newRow("en dash 9B") << 0x9B
                                << QStringLiteral("Чек открыт ") + dash
                                           + QStringLiteral(" операция невозможна");
    QTest::newRow("weight barcode")
            << 0x3E << QStringLiteral("Весовой штрихкод с количеством <>1.000");
    QTest::newRow("unfinished") << 0x76 << QStringLiteral("Предыдущая операция незавершена");
}

void TestTexts::errorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(frErrorText(quint8(code)), text);
}

void TestTexts::everyListedCodeHasItsOwnText()
{
    QList<int> listed;
    // The counter is an int because a quint8 would wrap from 0xFF to 0 and the loop would never
    // end.
    for (int code = 0; code <= 0xFF; ++code) {
        if (!frErrorText(quint8(code)).startsWith(QStringLiteral("Код ошибки: ")))
            listed.append(code);
    }
    // A code counts as listed when its text is not the numeric fallback. The size is compared
    // first: a failed QCOMPARE leaves the function, so first() and last() are not reached on an
    // empty list.
    QCOMPARE(listed.size(), 142);
    QCOMPARE(listed.first(), 0x00);
    QCOMPARE(listed.last(), 0xF2);
}

void TestTexts::modeName_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("select") << 0 << QStringLiteral("Выбор");
    QTest::newRow("registration") << 1 << QStringLiteral("Регистрация");
    QTest::newRow("reports without clearing") << 2 << QStringLiteral("Режим статистики");
    QTest::newRow("reports with clearing") << 3 << QStringLiteral("Режим закрытия смены");
    QTest::newRow("programming") << 4 << QStringLiteral("Программирование");
    QTest::newRow("factory number") << 5 << QStringLiteral("Ввод ЗН");
    QTest::newRow("fiscal storage") << 6 << QStringLiteral("Доступ к ФН");
    QTest::newRow("additional") << 7 << QStringLiteral("Дополнительный");
    QTest::newRow("8") << 8 << QString();
    // The whole byte is looked up, not its low half: 0x21 gives an empty name although its low
    // digit is 1, which has one.
    QTest::newRow("a mode byte") << 0x21 << QString();
}

void TestTexts::modeName()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QCOMPARE(frModeName(quint8(mode)), name);
}

void TestTexts::subModeName_data()
{
    // The low hex digit is the mode and the high one the sub-mode: 0x26 is sub-mode 2 of mode 6. A
    // pair without a name, such as 0x24, gives an empty string.
    QTest::addColumn<int>("modeByte");
    QTest::addColumn<QString>("name");
    QTest::newRow("select") << 0x00 << QStringLiteral("Выбор");
    QTest::newRow("registration waiting") << 0x01 << QStringLiteral("Ожидание команды");
    QTest::newRow("fiscal storage waiting") << 0x06 << QStringLiteral("Ожидание команды");
    QTest::newRow("additional, sub-mode 0") << 0x07 << QString();
    QTest::newRow("password entry") << 0x16 << QStringLiteral("Ввод пароля");
    QTest::newRow("data entry, mode 6") << 0x26 << QStringLiteral("Ввод данных");
    QTest::newRow("data entry, mode 5") << 0x35 << QStringLiteral("Ввод данных");
    QTest::newRow("tests") << 0x47 << QStringLiteral("Режим тестов (для технологической ККТ)");
    QTest::newRow("date before the last record")
            << 0xB7
            << QStringLiteral("ККТ заблокирована при вводе даты, меньшей даты последней записи ФН");
    QTest::newRow("hardware errors") << 0xF7 << QStringLiteral("Блокировка при аппаратных ошибках");
    QTest::newRow("no such pair") << 0x24 << QString();
    QTest::newRow("mode 8") << 0x08 << QString();
}

void TestTexts::subModeName()
{
    QFETCH(int, modeByte);
    QFETCH(QString, name);
    QCOMPARE(frSubModeName(quint8(modeByte)), name);
}

void TestTexts::readBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("order");
    QTest::addColumn<quint32>("value");
    QTest::newRow("16 big") << QByteArray::fromHex("1234") << 1 << quint32(0x1234);
    QTest::newRow("16 little") << QByteArray::fromHex("1234") << 0 << quint32(0x3412);
    QTest::newRow("16 any non-zero is big") << QByteArray::fromHex("1234") << 5 << quint32(0x1234);
    // Guards against sign extension: a signed 16-bit value would widen to 4294967295 instead of
    // 65535.
    QTest::newRow("16 unsigned") << QByteArray::fromHex("ffff") << 1 << quint32(65535);
    // Input of any length but the exact one, shorter or longer, reads as 0.
    QTest::newRow("16 one byte") << QByteArray::fromHex("12") << 1 << quint32(0);
    QTest::newRow("16 three bytes") << QByteArray::fromHex("123456") << 1 << quint32(0);
    QTest::newRow("32 big") << QByteArray::fromHex("01020304") << 1 << quint32(0x01020304);
    QTest::newRow("32 little") << QByteArray::fromHex("01020304") << 0 << quint32(0x04030201);
    QTest::newRow("32 unsigned") << QByteArray::fromHex("ffffffff") << 0 << quint32(4294967295u);
    QTest::newRow("32 three bytes") << QByteArray::fromHex("010203") << 1 << quint32(0);
    QTest::newRow("32 five bytes") << QByteArray::fromHex("0102030405") << 1 << quint32(0);
}

void TestTexts::readBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, order);
    QFETCH(quint32, value);
    // The row's tag chooses the reader, so a tag for the 16-bit one must begin with 16; rows with
    // other tags go to the 32-bit one.
    if (QByteArray(QTest::currentDataTag()).startsWith("16"))
        QCOMPARE(quint32(bytesToUInt16(bytes, order)), value);
    else
        QCOMPARE(bytesToUInt32(bytes, order), value);
}

void TestTexts::writeBytes()
{
    QCOMPARE(uint16ToBytes(0x1234, 0).toHex(), QByteArray("3412"));
    QCOMPARE(uint16ToBytes(0x1234, 1).toHex(), QByteArray("1234"));
    // Only 1 means big-endian for the writers.
    QCOMPARE(uint16ToBytes(0x1234, 2).toHex(), QByteArray("3412"));
    QCOMPARE(uint32ToBytes(1, 1).toHex(), QByteArray("00000001"));
    // 258 is 0x00000102, so the lowest byte, 02, comes first and 01 follows.
    QCOMPARE(uint32ToBytes(258, 0).toHex(), QByteArray("02010000"));
}

// Makes a main with a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
