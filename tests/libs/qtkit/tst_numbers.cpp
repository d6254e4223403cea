/*
 * Checks fixed-point numbers and packed decimal digits against results worked out by hand. A
 * number is a whole count of minor units with a scale, so 12.5 at scale 100 is 1250, and the
 * checks mostly compare that count, which is exact. A function ending in _data fills a table, and
 * Qt Test runs its namesake once per row, where QFETCH reads the columns by name and type. The
 * test object holds no state, so a case can run alone.
 */
#include "qtkit/bcd.h"
#include "qtkit/fixnumber.h"

#include <QtTest>

using qtkit::BCD;
using qtkit::FixNumber;

class TestNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromDouble_data();
    void fromDouble();
    void fromText_data();
    void fromText();
    void integerLiteralsAreMinorUnits();
    void toStringReadsBack_data();
    void toStringReadsBack();
    void arithmeticAcrossScales();
    void multipliedRounds_data();
    void multipliedRounds();
    void mapRoundTrip();
    void int2bcd_data();
    void int2bcd();
    void bcd2int_data();
    void bcd2int();
};

void TestNumbers::fromDouble_data()
{
    QTest::addColumn<uint>("scale");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("minor");
    QTest::newRow("exact") << 100u << 12.5 << qint64(1250);
    // In binary, 0.29 times 100 comes to just under 29, so cutting off the fraction would give 28.
    QTest::newRow("binary error below") << 100u << 0.29 << qint64(29);
    // The double nearest to 1.005 lies below it, and so does the product, near 100.4999. Rounding
    // that product plainly gives 100; the row asks for what the written decimal rounds to.
    QTest::newRow("binary error 1.005") << 100u << 1.005 << qint64(101);
    // 0.125 is exact in binary, so 12.5 is a true tie: it goes to 13, where rounding to even would
    // give 12.
    QTest::newRow("half up") << 100u << 0.125 << qint64(13);
    QTest::newRow("negative half away") << 100u << -0.125 << qint64(-13);
    QTest::newRow("quantity") << 1000u << 1.2345 << qint64(1235);
    QTest::newRow("zero") << 100u << 0.0 << qint64(0);
}

void TestNumbers::fromDouble()
{
    QFETCH(uint, scale);
    QFETCH(double, value);
    QFETCH(qint64, minor);
    const FixNumber n(scale, value);
    QVERIFY(n.isValid());
    QCOMPARE(n.value(), minor);
}

void TestNumbers::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("minor");
    QTest::newRow("plain") << "12.34" << true << qint64(1234);
    // The missing second decimal counts as zero: "12,3" is 1230 minor units, not 123.
    QTest::newRow("comma") << "12,3" << true << qint64(1230);
    QTest::newRow("whole") << "7" << true << qint64(700);
    QTest::newRow("negative") << "-0.05" << true << qint64(-5);
    // 29.5 minor units round up to 30, as they do for a double.
    QTest::newRow("rounds third decimal") << "0.295" << true << qint64(30);
    QTest::newRow("leading dot") << ".5" << true << qint64(50);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("overflow") << "99999999999999999999" << false << qint64(0);
    // At scale 100 this is the top of qint64 exactly, its last two digits being the decimals.
    QTest::newRow("largest") << "92233720368547758.07" << true << qint64(9223372036854775807LL);
    QTest::newRow("largest negative")
            << "-92233720368547758.07" << true << qint64(-9223372036854775807LL);
    QTest::newRow("one minor unit beyond") << "92233720368547758.08" << false << qint64(0);
    // The whole part fits a qint64 by itself; only scaling it to 9223372036854775900 goes past the
    // end.
    QTest::newRow("beyond by the last whole digit") << "92233720368547759" << false << qint64(0);
    // The digits kept are the largest count that fits, and the third decimal rounds it up by one,
    // so the range has to hold after rounding too.
    QTest::newRow("beyond by rounding") << "92233720368547758.075" << false << qint64(0);
}

void TestNumbers::fromText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, minor);
    const FixNumber n(100, text);
    QCOMPARE(n.isValid(), valid);
    // The zero in the rows that are not valid is only a filler and is not compared.
    if (valid)
        QCOMPARE(n.value(), minor);
}

void TestNumbers::integerLiteralsAreMinorUnits()
{
    // The argument's type decides what it means: an integer 5 is 0.05 at scale 100, while the
    // double 5.0 is five whole units, 500. Changing a literal's type changes the amount a
    // hundredfold.
    QCOMPARE(FixNumber(100, 5).value(), qint64(5));
    QCOMPARE(FixNumber(100, 5u).value(), qint64(5));
    QCOMPARE(FixNumber(100, qint64(5)).value(), qint64(5));
    QCOMPARE(FixNumber(100, 5.0).value(), qint64(500));
}

void TestNumbers::toStringReadsBack_data()
{
    QTest::addColumn<uint>("scale");
    QTest::addColumn<qint64>("minor");
    QTest::addColumn<QString>("text");
    QTest::newRow("money") << 100u << qint64(1250) << "12.5";
    QTest::newRow("whole") << 100u << qint64(300) << "3";
    QTest::newRow("small negative") << 100u << qint64(-5) << "-0.05";
    QTest::newRow("quantity") << 1000u << qint64(1001) << "1.001";
    QTest::newRow("large") << 100u << qint64(9223372036854775807LL) << "92233720368547758.07";
    // Written as a subtraction because 9223372036854775808 does not fit a long long literal before
    // the minus applies.
    QTest::newRow("most negative")
            << 100u << qint64(-9223372036854775807LL - 1) << "-92233720368547758.08";
}

void TestNumbers::toStringReadsBack()
{
    QFETCH(uint, scale);
    QFETCH(qint64, minor);
    QFETCH(QString, text);
    const FixNumber n(scale, minor);
    QCOMPARE(n.toString(), text);
    // Leaves out just the most negative count: its text is checked, but not whether it can be read
    // back.
    if (minor > -9223372036854775807LL) {
        const FixNumber back(scale, n.toString());
        QVERIFY(back.isValid());
        QCOMPARE(back.value(), minor);
    }
}

void TestNumbers::arithmeticAcrossScales()
{
    FixNumber sum(100, 150);
    // The right side is brought to the left side's scale: 5 tenths become 50 hundredths, and 150 +
    // 50 is 200.
    sum += FixNumber(10, 5); // 0.5
    QCOMPARE(sum.value(), qint64(200));
    QCOMPARE(sum - FixNumber(100, 250), FixNumber(100, -50));
    QVERIFY(FixNumber(10, 15) == FixNumber(100, 150));
    // Compared by worth, 1.49 against 1.5; the bare counts 149 and 15 would give the opposite
    // answer.
    QVERIFY(FixNumber(100, 149) < FixNumber(10, 15));
    QVERIFY(FixNumber(100, -1) < FixNumber(100, 0));
    QCOMPARE(FixNumber(1000, 1235).rescaled(100).value(), qint64(124));
    QCOMPARE(FixNumber(1000, -1235).rescaled(100).value(), qint64(-124));
}

void TestNumbers::multipliedRounds_data()
{
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("sum");
    QTest::newRow("one piece") << qint64(1999) << qint64(1000) << qint64(1999);
    // 9999 times 333 is 3329667, and divided by the quantity's scale of 1000 that is 3329.667, so
    // 3330.
    QTest::newRow("weighed, rounds up") << qint64(9999) << qint64(333) << qint64(3330);
    QTest::newRow("weighed, rounds down") << qint64(100) << qint64(1234) << qint64(123);
    // The product before dividing is 5 followed by 18 zeros, still below the qint64 limit of about
    // 9.2 times ten to the 18th.
    QTest::newRow("large without overflow")
            << qint64(1000000000000LL) << qint64(5000000) << qint64(5000000000000000LL);
}

void TestNumbers::multipliedRounds()
{
    QFETCH(qint64, price);
    QFETCH(qint64, quantity);
    QFETCH(qint64, sum);
    // The result counts in the price's scale of 100, whatever the quantity's scale.
    QCOMPARE(FixNumber(100, price).multiplied(FixNumber(1000, quantity)).value(), sum);
}

void TestNumbers::mapRoundTrip()
{
    const FixNumber n(1000, qint64(-12345));
    FixNumber back;
    // The scale has to come out of the map, as the receiving number was given none.
    back.setMap(n.toMap());
    QCOMPARE(back.scale(), 1000u);
    QCOMPARE(back.value(), qint64(-12345));
    FixNumber broken;
    broken.setMap({{QStringLiteral("value"), QStringLiteral("abc")}});
    QVERIFY(!broken.isValid());
}

void TestNumbers::int2bcd_data()
{
    QTest::addColumn<quint64>("value");
    // The least number of digits, not a limit: two digits fill a byte, an odd count gets a leading
    // zero, and a longer value takes the bytes it needs.
    QTest::addColumn<int>("digits");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two digits in one") << quint64(25) << 1 << QByteArray::fromHex("25");
    QTest::newRow("padded") << quint64(58) << 4 << QByteArray::fromHex("0058");
    QTest::newRow("odd count") << quint64(12345) << 5 << QByteArray::fromHex("012345");
    QTest::newRow("sum") << quint64(1250) << 10 << QByteArray::fromHex("0000001250");
    QTest::newRow("zero") << quint64(0) << 2 << QByteArray::fromHex("00");
    QTest::newRow("grows, never cut") << quint64(123456) << 2 << QByteArray::fromHex("123456");
    QTest::newRow("grows odd") << quint64(12345) << 2 << QByteArray::fromHex("012345");
    QTest::newRow("largest") << quint64(18446744073709551615ULL) << 12
                             << QByteArray::fromHex("18446744073709551615");
}

void TestNumbers::int2bcd()
{
    QFETCH(quint64, value);
    QFETCH(int, digits);
    QFETCH(QByteArray, bytes);
    QCOMPARE(BCD::int2bcd(value, uchar(digits)).toHex(), bytes.toHex());
    bool ok = false;
    // Reads the expected bytes, not those just made, so each direction is held to the table by
    // itself.
    QCOMPARE(BCD::bcd2int(bytes, &ok), value);
    QVERIFY(ok);
}

void TestNumbers::bcd2int_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("value");
    QTest::newRow("seven bytes") << QByteArray::fromHex("00000000012345") << true << quint64(12345);
    QTest::newRow("empty") << QByteArray() << true << quint64(0);
    QTest::newRow("bad nibble") << QByteArray::fromHex("1A") << false << quint64(0);
    // One more than the largest quint64, in the same ten bytes that the largest one takes.
    QTest::newRow("too large") << QByteArray::fromHex("18446744073709551616") << false
                               << quint64(0);
}

void TestNumbers::bcd2int()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(quint64, value);
    // Starts as the opposite of what is expected, so a call that leaves it untouched fails the
    // row.
    bool ok = !valid;
    QCOMPARE(BCD::bcd2int(bytes, &ok), value);
    QCOMPARE(ok, valid);
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
