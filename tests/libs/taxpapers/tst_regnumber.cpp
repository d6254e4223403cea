/*
 * Runs the INN check and the making and checking of reg numbers against tables of good and bad
 * input. Each _data slot fills a table, and Qt Test calls the slot of the same name once per row.
 * The functions under test are called without an object, and the rows keep nothing between them. A
 * number that create() makes also goes to check() with the same serial and INN, which ties the two
 * functions together.
 */
#include "taxpapers/regnumbervalidator.h"

#include <QtTest>

using fiscal::RegNumberValidator;

class TestRegNumber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkInn_data();
    void checkInn();
    void create_data();
    void create();
    void check_data();
    void check();
};

void TestRegNumber::checkInn_data()
{
    QTest::addColumn<QByteArray>("inn");
    QTest::addColumn<bool>("valid");

    QTest::newRow("organisation") << QByteArray("7707083893") << true;
    QTest::newRow("organisation 2") << QByteArray("7736207543") << true;
    QTest::newRow("organisation 3") << QByteArray("5024002119") << true;
    QTest::newRow("person") << QByteArray("500100732259") << true;
    QTest::newRow("person 2") << QByteArray("380114872773") << true;
    QTest::newRow("organisation, wrong check digit") << QByteArray("7707083894") << false;
    QTest::newRow("person, wrong first check digit") << QByteArray("773465977314") << false;
    // Differs from the valid "person" row in the last digit alone, 0 in place of 9.
    QTest::newRow("person, wrong second check digit") << QByteArray("500100732250") << false;
    QTest::newRow("eleven digits") << QByteArray("77070838930") << false;
    QTest::newRow("nine digits") << QByteArray("770708389") << false;
    QTest::newRow("letter") << QByteArray("77070838a3") << false;
    // The input is not trimmed: ten good digits followed by a blank are refused.
    QTest::newRow("blank after") << QByteArray("7707083893 ") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestRegNumber::checkInn()
{
    QFETCH(QByteArray, inn);
    QFETCH(bool, valid);
    QCOMPARE(RegNumberValidator::checkInn(inn), valid);
}

void TestRegNumber::create_data()
{
    QTest::addColumn<QByteArray>("ordinal");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QByteArray>("inn");
    QTest::addColumn<QByteArray>("regNumber");

    // The ordinal is padded with zeros to ten digits and six check digits follow: 1 becomes
    // 0000000001, then 029375.
    QTest::newRow("first register") << QByteArray("1") << qint64(123456789)
                                    << QByteArray("7707083893") << QByteArray("0000000001029375");
    // This serial is above 4294967295, the largest unsigned 32-bit value, so the row needs the
    // full qint64.
    QTest::newRow("person's register")
            << QByteArray("42") << qint64(99123456789) << QByteArray("500100732259")
            << QByteArray("0000000042024302");
    // From here on the expected result is an empty array, which is how create() reports input it
    // cannot use. Eleven digits are one more than the ordinal's field holds.
    QTest::newRow("ordinal of eleven digits")
            << QByteArray("12345678901") << qint64(1) << QByteArray("7707083893") << QByteArray();
    QTest::newRow("ordinal with a letter")
            << QByteArray("12a") << qint64(1) << QByteArray("7707083893") << QByteArray();
    QTest::newRow("no ordinal") << QByteArray() << qint64(1) << QByteArray("7707083893")
                                << QByteArray();
    QTest::newRow("negative serial")
            << QByteArray("1") << qint64(-1) << QByteArray("7707083893") << QByteArray();
    QTest::newRow("invalid INN") << QByteArray("1") << qint64(1) << QByteArray("7707083894")
                                 << QByteArray();
}

void TestRegNumber::create()
{
    QFETCH(QByteArray, ordinal);
    QFETCH(qint64, serial);
    QFETCH(QByteArray, inn);
    QFETCH(QByteArray, regNumber);

    const QByteArray created = RegNumberValidator::create(ordinal, serial, inn);
    QCOMPARE(created, regNumber);
    // Rows that expect a refusal end with the comparison above, as they have no number to check.
    if (!created.isEmpty())
        QVERIFY(RegNumberValidator::check(created, serial, inn));
}

void TestRegNumber::check_data()
{
    QTest::addColumn<QByteArray>("regNumber");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QByteArray>("inn");
    QTest::addColumn<bool>("valid");

    const QByteArray inn("7707083893");
    QTest::newRow("valid") << QByteArray("0000000001029375") << qint64(123456789) << inn << true;
    QTest::newRow("check number changed")
            << QByteArray("0000000001029376") << qint64(123456789) << inn << false;
    QTest::newRow("ordinal changed")
            << QByteArray("0000000002029375") << qint64(123456789) << inn << false;
    QTest::newRow("another register")
            << QByteArray("0000000001029375") << qint64(123456788) << inn << false;
    QTest::newRow("unknown serial") << QByteArray("0000000001029375") << qint64(0) << inn << false;
    // This INN passes checkInn() by itself, so the refusal has to come from its mismatch with the
    // number.
    QTest::newRow("another user") << QByteArray("0000000001029375") << qint64(123456789)
                                  << QByteArray("7736207543") << false;
    // One leading zero is missing. The numeric value stays the same, so the length counts as well
    // as the digits.
    QTest::newRow("fifteen digits")
            << QByteArray("000000001029375") << qint64(123456789) << inn << false;
    QTest::newRow("letters") << QByteArray("00000000010293a5") << qint64(123456789) << inn << false;
}

void TestRegNumber::check()
{
    QFETCH(QByteArray, regNumber);
    QFETCH(qint64, serial);
    QFETCH(QByteArray, inn);
    QFETCH(bool, valid);
    QCOMPARE(RegNumberValidator::check(regNumber, serial, inn), valid);
}

QTEST_GUILESS_MAIN(TestRegNumber)
#include "tst_regnumber.moc"
