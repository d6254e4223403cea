#include "zunderclient/cashier.h"
#include "zunderclient/frprintersettings.h"
#include "zunderclient/mapreader.h"
#include "zunderclient/ofdsettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace core;

namespace {

// What a map looks like after it has crossed the bus.
QVariantMap viaJson(const QVariantMap &map)
{
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson();
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

void expectWarning(const QString &pattern)
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(pattern));
}

Cashier sampleCashier()
{
    Cashier cashier;
    cashier.setNumber(3);
    cashier.setName(QStringLiteral("Иванова А. П., старший кассир"));
    cashier.setInn(QStringLiteral("770123456789"));
    cashier.setPassword(4000000000u);
    return cashier;
}

} // namespace

class ValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void numberReading_data();
    void numberReading();
    void textAndDateReading();

    void cashierRoundTrip();
    void cashierPassesUnknownFieldsThrough();
    void cashierFromBadMap_data();
    void cashierFromBadMap();
    void cashierValidity();

    void printerSettingsRoundTrip();
    void printerSettingsKeepUnknownKind();
    void printerSettingsDefaults();
    void printerModelPerKind();
    void printerSettingsFromBadMap();

    void ofdSettingsRoundTrip();
    void ofdSettingsFromBadMap();
    void supportedOperatorsAreComplete();
};

void ValuesTest::numberReading_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("int") << QVariant(200) << true << quint64(200);
    QTest::newRow("long long from JSON") << QVariant(qlonglong(255)) << true << quint64(255);
    QTest::newRow("whole double") << QVariant(17.0) << true << quint64(17);
    QTest::newRow("unsigned char") << QVariant::fromValue<uchar>(9) << true << quint64(9);
    QTest::newRow("zero") << QVariant(0) << true << quint64(0);
    QTest::newRow("fraction") << QVariant(17.5) << false << quint64(0);
    QTest::newRow("negative") << QVariant(-1) << false << quint64(0);
    QTest::newRow("above the limit") << QVariant(256) << false << quint64(0);
    QTest::newRow("digits as text") << QVariant(QStringLiteral("12")) << false << quint64(0);
    QTest::newRow("bool") << QVariant(true) << false << quint64(0);
    QTest::newRow("null") << QVariant::fromValue(nullptr) << false << quint64(0);
    QTest::newRow("infinity") << QVariant(qInf()) << false << quint64(0);
}

void ValuesTest::numberReading()
{
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(quint64, expected);

    const QVariantMap map {{QStringLiteral("n"), value}};
    MapReader reader(map, "Probe");
    QCOMPARE(reader.unsignedNumber(QStringLiteral("n"), 255), expected);
    QCOMPARE(reader.isClean(), accepted);
    if (!accepted) {
        expectWarning(QStringLiteral("^Probe: .*bad value under n;"));
        QVERIFY(!reader.report());
    }
}

void ValuesTest::textAndDateReading()
{
    const QVariantMap map {
            {QStringLiteral("name"), 42},
            {QStringLiteral("dt"), QStringLiteral("Tue, 05 Mar 2024 10:11:12 +0300")},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("junk"), QStringLiteral("yesterday")}};
    MapReader reader(map, "Probe");
    QCOMPARE(reader.text(QStringLiteral("name"), QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    QCOMPARE(reader.rfc2822DateTime(QStringLiteral("dt")),
             QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12), Qt::OffsetFromUTC, 3 * 3600));
    QVERIFY(reader.rfc2822DateTime(QStringLiteral("empty")).isNull());
    QVERIFY(!reader.rfc2822DateTime(QStringLiteral("junk")).isValid());
    QVERIFY(!reader.rfc2822DateTime(QStringLiteral("absent"), MapReader::Optional).isValid());
    expectWarning(QStringLiteral("^Probe: .*bad value under name, junk;"));
    QVERIFY(!reader.report());
}

void ValuesTest::cashierRoundTrip()
{
    const Cashier cashier = sampleCashier();
    Cashier back;
    QVERIFY(back.setMap(viaJson(cashier.toMap())));
    QCOMPARE(back, cashier);
    QCOMPARE(back.password(), 4000000000u);
}

void ValuesTest::cashierPassesUnknownFieldsThrough()
{
    QVariantMap map = sampleCashier().toMap();
    map.insert(QStringLiteral("rights"), QVariantList {1, 4});
    map.insert(QStringLiteral("position"), QStringLiteral("старший кассир"));

    Cashier cashier;
    QVERIFY(cashier.setMap(viaJson(map)));
    cashier.setName(QStringLiteral("Петрова"));

    const QVariantMap out = viaJson(cashier.toMap());
    QCOMPARE(out.value(QStringLiteral("rights")), QVariant(QVariantList {1, 4}));
    QCOMPARE(out.value(QStringLiteral("position")).toString(), QStringLiteral("старший кассир"));
    QCOMPARE(out.value(QStringLiteral("name")).toString(), QStringLiteral("Петрова"));
    QCOMPARE(out.size(), map.size());
}

void ValuesTest::cashierFromBadMap_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("warning");

    const QVariantMap good = sampleCashier().toMap();
    QVariantMap noPassword = good;
    noPassword.remove(QStringLiteral("password"));
    QTest::newRow("password missing") << noPassword << QStringLiteral("missing password;");

    QVariantMap negativePassword = good;
    negativePassword.insert(QStringLiteral("password"), -5);
    QTest::newRow("negative password")
            << negativePassword << QStringLiteral("bad value under password;");

    QVariantMap bigNumber = good;
    bigNumber.insert(QStringLiteral("number"), 300);
    QTest::newRow("number beyond a byte") << bigNumber << QStringLiteral("bad value under number;");

    QVariantMap listAsName = good;
    listAsName.insert(QStringLiteral("name"), QVariantList {QStringLiteral("x")});
    QTest::newRow("list as name") << listAsName << QStringLiteral("bad value under name;");

    QTest::newRow("empty map") << QVariantMap()
                               << QStringLiteral("missing number, name, inn, password;");
}

void ValuesTest::cashierFromBadMap()
{
    QFETCH(QVariantMap, map);
    QFETCH(QString, warning);

    const Cashier good = sampleCashier();
    Cashier cashier = good;
    // The line names the keys only: a password value never reaches the log.
    expectWarning(QStringLiteral("^Cashier: [^0-9]*") + QRegularExpression::escape(warning)
                  + QStringLiteral("[^0-9]*$"));
    QVERIFY(!cashier.setMap(map));

    // Fields that were readable are taken, the others fall back to the defaults.
    const Cashier defaults;
    for (const char *key : {"number", "name", "inn", "password"}) {
        const QVariant expected = map.contains(key) && !warning.contains(key)
                                          ? good.toMap().value(key)
                                          : defaults.toMap().value(key);
        QCOMPARE(cashier.toMap().value(key), expected);
    }
}

void ValuesTest::cashierValidity()
{
    Cashier cashier;
    QVERIFY(!cashier.isValid());
    cashier.setNumber(1);
    QVERIFY(cashier.isValid());
    QCOMPARE(QString(Cashier::CASHIERS_OBJECT_NAME), QStringLiteral("zunder.cashiers"));
}

void ValuesTest::printerSettingsRoundTrip()
{
    FrPrinterSettings settings;
    settings.setType(EpsonPrinter);
    settings.setPortName(QStringLiteral("/dev/ttyS1"));
    settings.setBaudrate(115200);
    settings.setSymbolsPerLine(300);
    settings.setEmptyStringsEtEnd(5);

    FrPrinterSettings back;
    QVERIFY(back.setMap(viaJson(settings.toMap())));
    QCOMPARE(back, settings);
}

void ValuesTest::printerSettingsKeepUnknownKind()
{
    // The fiscal core decides what an unknown kind means; the request must reach it as sent.
    QVariantMap map = FrPrinterSettings().toMap();
    map.insert(QStringLiteral("type"), 12);
    FrPrinterSettings settings;
    QVERIFY(settings.setMap(viaJson(map)));
    QCOMPARE(int(settings.type()), 12);
    QCOMPARE(settings.toMap().value(QStringLiteral("type")).toInt(), 12);
    QVERIFY(settings.printerModel().isEmpty());
}

void ValuesTest::printerSettingsDefaults()
{
    const FrPrinterSettings settings;
    QCOMPARE(settings.type(), ImagePrinter);
    QCOMPARE(settings.portName(), QStringLiteral("png"));
    QCOMPARE(settings.baudrate(), 9600);
    QCOMPARE(settings.symbolsPerLine(), 64);
    QCOMPARE(settings.emptyStringsEtEnd(), 0);
}

void ValuesTest::printerModelPerKind()
{
    FrPrinterSettings settings;
    QSet<QString> models;
    for (int kind = 1; kind <= 11; ++kind) {
        settings.setType(PrinterDeviceType(kind));
        QVERIFY2(!settings.printerModel().isEmpty(), qPrintable(QString::number(kind)));
        models.insert(settings.printerModel());
    }
    QCOMPARE(models.size(), 11);
    settings.setType(DefaultPrinter);
    QVERIFY(settings.printerModel().isEmpty());
}

void ValuesTest::printerSettingsFromBadMap()
{
    QVariantMap map = FrPrinterSettings().toMap();
    map.insert(QStringLiteral("type"), 2);
    map.insert(QStringLiteral("baudrate"), QStringLiteral("fast"));
    map.remove(QStringLiteral("symbolsPerLine"));

    FrPrinterSettings settings;
    expectWarning(QStringLiteral(
            "^FrPrinterSettings: .*missing symbolsPerLine;.*bad value under baudrate;"));
    QVERIFY(!settings.setMap(map));
    QCOMPARE(settings.type(), EpsonPrinter);
    QCOMPARE(settings.baudrate(), 9600);
    QCOMPARE(settings.symbolsPerLine(), 64);
}

void ValuesTest::ofdSettingsRoundTrip()
{
    const OfdSettings settings(QStringLiteral("https://ofd.example"),
                               QStringLiteral("kkt.ofd.example"), 65535, 60000);
    OfdSettings back;
    QVERIFY(back.setMap(viaJson(settings.toMap())));
    QCOMPARE(back, settings);
}

void ValuesTest::ofdSettingsFromBadMap()
{
    QVariantMap map = OfdSettings(QStringLiteral("u"), QStringLiteral("a"), 7777, 1000).toMap();
    map.insert(QStringLiteral("port"), 70000);
    OfdSettings settings;
    expectWarning(QStringLiteral("^OfdSettings: .*bad value under port;"));
    QVERIFY(!settings.setMap(map));
    QCOMPARE(settings.port(), quint16(0));
    QCOMPARE(settings.address(), QStringLiteral("a"));
}

void ValuesTest::supportedOperatorsAreComplete()
{
    // The operators that the fiscalisation page offers, by INN.
    const QStringList inns {"7709364346", "7704211201", "9715260691", "7728699517",
                            "7841465198", "7704358518", "7729633131", "4029017981",
                            "7605016030", "7801392271", "6663003127", "2310031475"};
    QCOMPARE(OfdSettings::SUPPORTED_OFD.size(), inns.size());
    for (const QString &inn : inns) {
        QVERIFY2(OfdSettings::SUPPORTED_OFD.contains(inn), qPrintable(inn));
        const OfdSettings settings = OfdSettings::SUPPORTED_OFD.value(inn);
        QVERIFY(settings.url().startsWith(QLatin1String("https://")));
        QVERIFY(!settings.address().isEmpty());
        QVERIFY(settings.port() != 0);
        // The settings page shows intervals from 100 to 60000 unchanged.
        QVERIFY(settings.queryInterval() >= 100 && settings.queryInterval() <= 60000);
    }
}

QTEST_GUILESS_MAIN(ValuesTest)
#include "tst_values.moc"
