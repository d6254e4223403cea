// Compact JSON text of variant maps, the same as Qt's QJsonDocument writes.

#include "qtkit/jsontext.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

namespace {

// The expected text is computed by the Qt the test runs with, not stored, so the rows below need
// no expected column.
QByteArray qtText(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

// Matches "pass" anywhere in the key and in any case: "password", "remotePass" and "passwords" are
// secret, "login" and "accounts" are not.
bool isSecret(const QString &key)
{
    return key.contains(QLatin1String("pass"), Qt::CaseInsensitive);
}

} // namespace

// Compares JsonText::compact() byte for byte with Qt's own writer, first without and then with a
// predicate that picks the keys to mask.
class TestJsonText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameTextAsQt_data();
    void sameTextAsQt();
    void maskedValuesAreLeftOut();
};

void TestJsonText::sameTextAsQt_data()
{
    QTest::addColumn<QVariantMap>("map");

    QTest::newRow("empty") << QVariantMap();
    // The values sit at the edges of the number types. 4000000000 does not fit an int,
    // 9007199254740993 is 2^53 + 1 and would become ...992 if it passed through a double, and the
    // largest unsigned value does not fit a signed 64-bit integer.
    QTest::newRow("whole numbers") << QVariantMap {
            {QStringLiteral("int"), 42},
            {QStringLiteral("negative"), -7},
            {QStringLiteral("uint"), 4000000000u},
            {QStringLiteral("zero"), 0},
            {QStringLiteral("int min"), std::numeric_limits<int>::min()},
            {QStringLiteral("beyond 53 bits"), qlonglong(9007199254740993LL)},
            {QStringLiteral("below -53 bits"), qlonglong(-9007199254740993LL)},
            {QStringLiteral("largest unsigned"), std::numeric_limits<qulonglong>::max()},
            {QStringLiteral("largest signed"), std::numeric_limits<qlonglong>::max()}};
    // Doubles with a whole value, such as 3.0, sit next to real fractions because their text may
    // look like an integer's. 0.1f widens to a double that is not 0.1, so its extra digits show.
    // 2^64 is one past the largest unsigned integer. JSON has no text for NaN or infinity, and Qt
    // writes null for them.
    QTest::newRow("fractions") << QVariantMap {
            {QStringLiteral("half"), 2.5},
            {QStringLiteral("whole double"), 3.0},
            {QStringLiteral("negative whole double"), -5.0},
            {QStringLiteral("negative zero"), -0.0},
            {QStringLiteral("float"), 0.1f},
            {QStringLiteral("small"), 1e-7},
            {QStringLiteral("large"), 1e20},
            {QStringLiteral("2^64"), 18446744073709551616.0},
            {QStringLiteral("huge"), 1.23e302},
            {QStringLiteral("money"), 123456789012.5},
            {QStringLiteral("not a number"), std::numeric_limits<double>::quiet_NaN()},
            {QStringLiteral("infinity"), -std::numeric_limits<double>::infinity()}};
    // "half pairs" holds a lone low surrogate, a lone high one, a valid pair and a lone high one
    // at the very end, so a writer that looks one unit ahead is tested at the end of the string
    // too. The last entry puts the characters to escape in the key and has a null string as its
    // value.
    QTest::newRow("texts") << QVariantMap {
            {QStringLiteral("escapes"), QStringLiteral("a\"b\\c\n\r\t\b\f")},
            {QStringLiteral("controls"), QString::fromUtf8("\x01\x1f\x7f")},
            {QStringLiteral("cyrillic"), QStringLiteral("Молоко 3,2%")},
            {QStringLiteral("beyond the basic plane"), QString::fromUtf8("\xF0\x9F\x98\x80")},
            {QStringLiteral("half pairs"),
             QString(QString(QChar(0xDC00)) + QChar(0xD800) + QChar(0xD800) + QChar(0xDC00)
                     + QChar(0xD800))},
            {QStringLiteral("noncharacter"), QString(QChar(0xFFFE))},
            {QString::fromUtf8("ключ\n"), QString()}};
    // A QVariantHash has no fixed order, while QJsonObject sorts its keys, so the "hash" entry
    // must come out as a, m, z whatever order the hash yields.
    QTest::newRow("containers") << QVariantMap {
            {QStringLiteral("list"), QVariantList {1, QStringLiteral("x"), QVariantMap(), true}},
            {QStringLiteral("strings"), QStringList {QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("empty list"), QVariantList()},
            {QStringLiteral("nested"),
             QVariantMap {{QStringLiteral("b"), QVariantList {QVariantList {false}}}}},
            {QStringLiteral("hash"), QVariantHash {{QStringLiteral("z"), 1},
                                                   {QStringLiteral("a"), 2},
                                                   {QStringLiteral("m"), QVariantHash()}}}};
    // Types without a JSON counterpart, which Qt converts first. The time carries no zone and so
    // means local time; both texts are made in the same process, so the machine's zone does not
    // matter.
    QTest::newRow("other types") << QVariantMap {
            {QStringLiteral("null"), QVariant()},
            {QStringLiteral("bytes"), QByteArray("\x01xy")},
            {QStringLiteral("time"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))},
            {QStringLiteral("date"), QDate(2021, 12, 31)},
            {QStringLiteral("short"), QVariant::fromValue<short>(5)},
            {QStringLiteral("char"), QVariant::fromValue<qint8>(3)},
            {QStringLiteral("long"), QVariant::fromValue<long>(-3)},
            {QStringLiteral("letter"), QChar(QLatin1Char('x'))}};
}

void TestJsonText::sameTextAsQt()
{
    QFETCH(QVariantMap, map);
    QCOMPARE(qtkit::JsonText::compact(map), qtText(map));
}

// A masked key stays in the text and its value becomes the string "***".
void TestJsonText::maskedValuesAreLeftOut()
{
    // Secrets sit at the top level and in maps inside a list, so the predicate must be carried
    // down through both kinds of container. Their values are a string, a number and a list.
    const QVariantMap map {
            {QStringLiteral("login"), QStringLiteral("cashier")},
            {QStringLiteral("password"), QStringLiteral("s3cret")},
            {QStringLiteral("accounts"),
             QVariantList {QVariantMap {{QStringLiteral("remotePass"), 1234}},
                           QVariantMap {{QStringLiteral("passwords"), QVariantList {1, 2}}}}}};
    // A mask replaces the whole value whatever its type: the number 1234 and the list of 1 and 2
    // each turn into one string. "accounts" is not secret itself, so its list is still walked.
    const QVariantMap expected {
            {QStringLiteral("login"), QStringLiteral("cashier")},
            {QStringLiteral("password"), QStringLiteral("***")},
            {QStringLiteral("accounts"),
             QVariantList {QVariantMap {{QStringLiteral("remotePass"), QStringLiteral("***")}},
                           QVariantMap {{QStringLiteral("passwords"), QStringLiteral("***")}}}}};
    QCOMPARE(qtkit::JsonText::compact(map, isSecret), qtText(expected));
    // Without a predicate the same map is written in full, so masking happens only when the caller
    // asks for it.
    QCOMPARE(qtkit::JsonText::compact(map), qtText(map));
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
