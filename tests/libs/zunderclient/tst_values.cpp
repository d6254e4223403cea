/*
 * Checks that the client's value types survive a trip through their QVariantMap form, and what
 * they hold after a map that is incomplete or mistyped. The good cases run toMap(), throughJson()
 * and setMap() in that order and compare the result with the source. The bad cases announce the
 * expected warning first, because QtTest has to know of it before it is logged, then expect
 * setMap() to return false and look at single fields. The sample builders return fresh objects, so
 * a test may alter what it gets without touching another.
 */
#include "zunderclient/cashier.h"
#include "zunderclient/frprintersettings.h"
#include "zunderclient/ofdsettings.h"
#include "zunderclient/section.h"
#include "zunderclient/vorntaxmap.h"
#include "zunderclient/zunderfullstate.h"

#include "slipprint/rs232printersettings.h"
#include "support/jsontrip.h"
#include "taxpapers/regdata.h"

#include <QRegularExpression>
#include <QtTest>

using namespace core;

namespace {

// The one line that a bad map leaves in the log.
void expectBadMapLine(const char *what, const QString &problems)
{
    // The pattern is anchored at both ends, so an extra key, a lacking key or another order of
    // keys fails the test. The problems are escaped because their parentheses would otherwise form
    // a group: "tax (wrong type)" would then match only "tax wrong type". QtTest also fails the
    // test if the announced warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^%1 map read with defaults for: %2$")
                                                    .arg(QLatin1String(what),
                                                         QRegularExpression::escape(problems))));
}

Cashier sampleCashier()
{
    Cashier cashier;
    cashier.setNumber(3);
    cashier.setName(QStringLiteral("Иванова А. П., старший кассир"));
    cashier.setInn(QStringLiteral("770123456789"));
    // Above 2147483647, the largest signed 32-bit value, so a password that passed through an int
    // on its way would come back changed.
    cashier.setPassword(4000000000u);
    return cashier;
}

fiscal::FsStatus sampleFsStatus()
{
    fiscal::FsStatus status;
    status.setFsNumber(QStringLiteral("9999078900012345"));
    status.setFsVersion(QStringLiteral("fn v 1.1"));
    status.setFiscalized(true);
    status.setCycleIsOpen(true);
    // The largest unsigned 32-bit number, which shows that the counter keeps its full range
    // through JSON.
    status.setLastDocNumber(4294967295u);
    // Built without an offset, so it is local time, unlike the date-times of the full state, which
    // carry their own offset.
    status.setLastDocDt(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    status.setWarnings(0x81);
    return status;
}

// The answer to "getfullstate" as the service builds it: the full-state record with long
// keys, the registration data's keys beside them and the plain status map.
QVariantMap serviceFullStateAnswer()
{
    fiscal::RegData regData;
    regData.setRegNumeber(QStringLiteral("0000000001012345"));
    regData.setCashBoxSerial(QStringLiteral("00106700123456"));
    regData.setVersion(QStringLiteral("3.1.7"));
    regData.setUserName(QStringLiteral("ООО Ромашка"));

    // The registration keys go in first; insert() replaces an existing key, so on a clash the
    // value set below would win.
    QVariantMap map = regData.toBeutyMap();
    map.insert(QStringLiteral("fsStatus"), sampleFsStatus().toMap());
    // Counted in hundredths: 1234567 is expected back as 12345.67.
    map.insert(QStringLiteral("cash"), qint64(1234567));
    map.insert(QStringLiteral("cashBoxNumber"), 1);
    map.insert(QStringLiteral("cashier"), 2);
    map.insert(QStringLiteral("cycleNumber"), 41);
    // The date-times are text with their own offset, so the expected values have to be built with
    // 3 * 3600 = 10800 seconds from UTC and not with the zone of the machine.
    map.insert(QStringLiteral("dt"), QStringLiteral("Tue, 05 Mar 2024 10:11:12 +0300"));
    map.insert(QStringLiteral("flags"), 3);
    map.insert(QStringLiteral("introductions"), 70000u);
    map.insert(QStringLiteral("introductionsSum"), qint64(500));
    map.insert(QStringLiteral("mode"), 1);
    map.insert(QStringLiteral("subMode"), 0);
    map.insert(QStringLiteral("model"), 200u);
    map.insert(QStringLiteral("modelstr"), QStringLiteral("КЕССА-01-ФА"));
    map.insert(QStringLiteral("payouts"), 2);
    map.insert(QStringLiteral("payoutsSum"), qint64(100));
    map.insert(QStringLiteral("shortFlags"), 0);
    map.insert(QStringLiteral("ver"), 1);
    map.insert(QStringLiteral("subver"), 2);
    map.insert(QStringLiteral("hasNotPrintedCheck"), true);
    map.insert(QStringLiteral("lastCheckNumber"), 17);
    // No "cycleClosed" goes with it: fullStateFromServiceAnswer() relies on that gap to see a null
    // closing time.
    map.insert(QStringLiteral("cycleOpened"), QStringLiteral("Tue, 05 Mar 2024 08:00:00 +0300"));
    return map;
}

} // namespace

// QtTest runs the private slots in the order of their declaration, on one object. The class has no
// fields, so nothing passes from one test to the next.
class ValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cashierRoundTrip();
    void cashierPassesUnknownFieldsThrough();
    // QtTest pairs this slot with cashierFromBadMap() by the "_data" suffix and runs that test
    // once for each row, so the two have to be renamed together.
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

    void sectionRoundTrip();
    void sectionFromBadMap();

    void taxMapDefaultsAndBounds();
    void taxMapRoundTrip();
    void taxMapFromBadMap();

    void fullStateFromServiceAnswer();
    void fullStateRoundTrip();
    void fullStateOptionalKeys();
    void fullStateFromBadMap();
};

void ValuesTest::cashierRoundTrip()
{
    const Cashier cashier = sampleCashier();
    Cashier back;
    QVERIFY(back.setMap(throughJson(cashier.toMap())));
    QCOMPARE(back, cashier);
    // Read directly as well, so that the check of the large value doesn't depend on what
    // operator== compares.
    QCOMPARE(back.password(), 4000000000u);
}

void ValuesTest::cashierPassesUnknownFieldsThrough()
{
    QVariantMap map = sampleCashier().toMap();
    map.insert(QStringLiteral("rights"), QVariantList {1, 4});
    map.insert(QStringLiteral("position"), QStringLiteral("старший кассир"));

    Cashier cashier;
    QVERIFY(cashier.setMap(throughJson(map)));
    // A change made after reading must replace just its own key; the two extra keys have to come
    // out as they went in.
    cashier.setName(QStringLiteral("Петрова"));

    const QVariantMap out = throughJson(cashier.toMap());
    QCOMPARE(out.value(QStringLiteral("rights")), QVariant(QVariantList {1, 4}));
    QCOMPARE(out.value(QStringLiteral("position")).toString(), QStringLiteral("старший кассир"));
    QCOMPARE(out.value(QStringLiteral("name")).toString(), QStringLiteral("Петрова"));
    // With the values checked above, the equal size shows that no key was dropped or added on the
    // way.
    QCOMPARE(out.size(), map.size());
}

void ValuesTest::cashierFromBadMap_data()
{
    // The column names and types must match the QFETCH lines of cashierFromBadMap(), and each row
    // streams its values in this order.
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("problems");

    // Each row but the last alters its own copy of this map in one key, so the expected line names
    // that key alone.
    const QVariantMap good = sampleCashier().toMap();
    QVariantMap noPassword = good;
    noPassword.remove(QStringLiteral("password"));
    QTest::newRow("password missing") << noPassword << QStringLiteral("password (missing)");

    QVariantMap negativePassword = good;
    // The key is there but a negative number can't be a password, so it counts as a wrong type and
    // not as missing.
    negativePassword.insert(QStringLiteral("password"), -5);
    QTest::newRow("negative password")
            << negativePassword << QStringLiteral("password (wrong type)");

    QVariantMap bigNumber = good;
    // A byte ends at 255. The number has to be refused, not cut down to 300 - 256 = 44.
    bigNumber.insert(QStringLiteral("number"), 300);
    QTest::newRow("number beyond a byte") << bigNumber << QStringLiteral("number (wrong type)");

    QVariantMap listAsName = good;
    listAsName.insert(QStringLiteral("name"), QVariantList {QStringLiteral("x")});
    QTest::newRow("list as name") << listAsName << QStringLiteral("name (wrong type)");

    // The warning is matched as a whole, so the keys must be listed in the order in which setMap()
    // reports them.
    QTest::newRow("empty map") << QVariantMap()
                               << QStringLiteral("number (missing), name (missing), "
                                                 "inn (missing), password (missing)");
}

void ValuesTest::cashierFromBadMap()
{
    QFETCH(QVariantMap, map);
    QFETCH(QString, problems);

    const Cashier good = sampleCashier();
    // Starts with the good values and not with defaults: a bad field that setMap() merely left
    // alone would keep its old value and fail the comparison below.
    Cashier cashier = good;
    // The line names the keys only: a password never reaches the log.
    expectBadMapLine("cashier", problems);
    QVERIFY(!cashier.setMap(map));

    // Fields that were readable are taken, the others fall back to the defaults.
    const Cashier defaults;
    for (const char *name : {"number", "name", "inn", "password"}) {
        const QString key = QLatin1String(name);
        // A key counts as bad if its name occurs anywhere in the problems text. In the "negative
        // password" row the password is expected at its default, while number, name and inn are
        // expected from the good cashier. A new key whose name is part of another name or of the
        // words "missing" or "wrong type" would be misjudged here.
        const QVariant expected = map.contains(key) && !problems.contains(key)
                                          ? good.toMap().value(key)
                                          : defaults.toMap().value(key);
        QCOMPARE(cashier.toMap().value(key), expected);
    }
}

void ValuesTest::cashierValidity()
{
    Cashier cashier;
    QVERIFY(!cashier.isValid());
    // The number alone decides this case: name, INN and password are still unset when the cashier
    // becomes valid.
    cashier.setNumber(1);
    QVERIFY(cashier.isValid());
}

void ValuesTest::printerSettingsRoundTrip()
{
    FrPrinterSettings settings;
    settings.setType(PrinterDeviceType(5));
    settings.setPortName(QStringLiteral("/dev/ttyS1"));
    // 115200 doesn't fit in 16 bits, nor the 300 symbols below in 8, so a field narrowed on the
    // way would show up in the comparison.
    settings.setBaudrate(115200);
    settings.setSymbolsPerLine(300);
    settings.setEmptyStringsEtEnd(5);

    FrPrinterSettings back;
    QVERIFY(back.setMap(throughJson(settings.toMap())));
    QCOMPARE(back, settings);
}

void ValuesTest::printerSettingsKeepUnknownKind()
{
    // The fiscal core decides what an unknown kind means; the request must reach it as sent.
    QVariantMap map = FrPrinterSettings().toMap();
    // The first value past the kinds 1 to 11 that printerModelPerKind() walks through. A new kind
    // 12 would need another number here.
    map.insert(QStringLiteral("type"), 12);
    FrPrinterSettings settings;
    // An unknown kind is no reading problem: setMap() succeeds and logs no defaults, and only the
    // model stays empty.
    QVERIFY(settings.setMap(throughJson(map)));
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
    // The printer page finds each kind's display name through its model identifier.
    FrPrinterSettings settings;
    frprint::Rs232PrinterSettings printer;
    // Goes full circle: the kind gives a model, the model selects the printer info, and that info
    // must name the same kind. A new kind has to move this limit and the 12 in the loop below.
    for (int kind = 1; kind <= 11; ++kind) {
        settings.setType(PrinterDeviceType(kind));
        printer.setModel(settings.printerModel());
        QCOMPARE(int(printer.printerInfo().kind()), kind);
        QVERIFY(!printer.printerInfo().name().isEmpty());
    }
    // The neighbours on both sides of the range have no model.
    for (int kind : {0, 12}) {
        settings.setType(PrinterDeviceType(kind));
        QVERIFY(settings.printerModel().isEmpty());
    }
}

void ValuesTest::printerSettingsFromBadMap()
{
    QVariantMap map = FrPrinterSettings().toMap();
    map.insert(QStringLiteral("type"), 2);
    map.insert(QStringLiteral("baudrate"), QStringLiteral("fast"));
    map.remove(QStringLiteral("symbolsPerLine"));

    FrPrinterSettings settings;
    // Missing keys are listed before mistyped ones, whatever their place in the map; the tax map
    // and full state tests expect the same grouping.
    expectBadMapLine("printer settings",
                     QStringLiteral("symbolsPerLine (missing), baudrate (wrong type)"));
    QVERIFY(!settings.setMap(map));
    QCOMPARE(int(settings.type()), 2);
    // Unreadable text gives the default rate of 9600 and not the 0 that a plain conversion of
    // "fast" would yield.
    QCOMPARE(settings.baudrate(), 9600);
    QCOMPARE(settings.symbolsPerLine(), 64);
}

void ValuesTest::ofdSettingsRoundTrip()
{
    // 65535 is the highest port a quint16 can hold.
    const OfdSettings settings(QStringLiteral("https://ofd.example"),
                               QStringLiteral("kkt.ofd.example"), 65535, 60000);
    OfdSettings back;
    QVERIFY(back.setMap(throughJson(settings.toMap())));
    QCOMPARE(back, settings);
}

void ValuesTest::ofdSettingsFromBadMap()
{
    QVariantMap map = OfdSettings(QStringLiteral("u"), QStringLiteral("a"), 7777, 1000).toMap();
    // Too large for a quint16. Cut to 16 bits it would turn into 70000 - 65536 = 4464, so the port
    // of 0 expected below shows that it was refused.
    map.insert(QStringLiteral("port"), 70000);
    OfdSettings settings;
    expectBadMapLine("OFD settings", QStringLiteral("port (wrong type)"));
    QVERIFY(!settings.setMap(map));
    QCOMPARE(settings.port(), quint16(0));
    QCOMPARE(settings.address(), QStringLiteral("a"));
}

void ValuesTest::supportedOperatorsAreComplete()
{
    // The operators that the fiscalisation page offers, by INN.
    const QStringList inns {QStringLiteral("7709364346"), QStringLiteral("7704211201"),
                            QStringLiteral("9715260691"), QStringLiteral("7728699517"),
                            QStringLiteral("7841465198"), QStringLiteral("7704358518"),
                            QStringLiteral("7729633131"), QStringLiteral("4029017981"),
                            QStringLiteral("7605016030"), QStringLiteral("7801392271"),
                            QStringLiteral("6663003127"), QStringLiteral("2310031475")};
    // The INNs above are all different, so equal sizes together with the contains() check on each
    // one rule out an operator that isn't listed here.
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

void ValuesTest::sectionRoundTrip()
{
    const Section section(fiscal::TaxRateVat10110, QStringLiteral("Бакалея"));
    Section back;
    QVERIFY(back.setMap(throughJson(section.toMap())));
    QCOMPARE(back, section);

    // A rate the client has no name for still travels unchanged.
    Section odd;
    // The map is complete and 9 is a readable number, so setMap() must accept it although it has
    // no named rate.
    QVERIFY(odd.setMap(
            throughJson({{QStringLiteral("tax"), 9}, {QStringLiteral("name"), QString()}})));
    QCOMPARE(int(odd.tax()), 9);
}

void ValuesTest::sectionFromBadMap()
{
    // Both fields start with values that must vanish: the tax falls back to its default because
    // 256 is one more than a byte holds, and the name is taken from the map.
    Section section(fiscal::TaxRateVat0, QStringLiteral("old"));
    expectBadMapLine("section", QStringLiteral("tax (wrong type)"));
    QVERIFY(!section.setMap(
            {{QStringLiteral("tax"), 256}, {QStringLiteral("name"), QStringLiteral("Хлеб")}}));
    QCOMPARE(section.tax(), fiscal::TaxRateNone);
    QCOMPARE(section.name(), QStringLiteral("Хлеб"));
}

void ValuesTest::taxMapDefaultsAndBounds()
{
    VornTaxMap map;
    // By default a tax number stands for the rate of the same value, so number 2 gives rate 2.
    for (quint8 number = 1; number <= 6; ++number)
        QCOMPARE(int(map[number]), int(number));
    // Reading outside 1 to 6 is allowed and gives no rate, whereas setRate() reports such a number
    // by returning false.
    QCOMPARE(map[0], fiscal::TaxRateNone);
    QCOMPARE(map[7], fiscal::TaxRateNone);

    QVERIFY(!map.setRate(0, fiscal::TaxRateVat0));
    QVERIFY(!map.setRate(7, fiscal::TaxRateVat0));
    // Compared with a fresh map to show that the two refused calls changed nothing.
    QCOMPARE(map, VornTaxMap());
    QVERIFY(map.setRate(6, fiscal::TaxRateVat0));
    QCOMPARE(map[6], fiscal::TaxRateVat0);
}

void ValuesTest::taxMapRoundTrip()
{
    // The layout of format 1.0; rate 0 marks a tax number without a rate.
    VornTaxMap map;
    const fiscal::TaxRate rates[]
            = {fiscal::TaxRateVat0,  fiscal::TaxRateVat10,    fiscal::TaxRateVat18,
               fiscal::TaxRateNoVat, fiscal::TaxRateVat10110, fiscal::TaxRateNone};
    // Tax numbers start at 1 and the array at 0, so number 6 takes rates[5], which is TaxRateNone;
    // setRate() must accept that as well.
    for (quint8 number = 1; number <= 6; ++number)
        QVERIFY(map.setRate(number, rates[number - 1]));

    VornTaxMap back;
    QVERIFY(back.setMap(throughJson(map.toMap())));
    QCOMPARE(back, map);
}

void ValuesTest::taxMapFromBadMap()
{
    QVariantMap content = VornTaxMap().toMap();
    // A rate's name is no substitute for its number, so this entry counts as a wrong type.
    content.insert(QStringLiteral("2"), QStringLiteral("НДС 10%"));
    content.remove(QStringLiteral("5"));
    // A readable change beside the two bad entries: number 3 must take rate 5, TaxRateVat0, and
    // not its default.
    content.insert(QStringLiteral("3"), 5);

    VornTaxMap map;
    expectBadMapLine("tax map", QStringLiteral("5 (missing), 2 (wrong type)"));
    QVERIFY(!map.setMap(content));
    // The fallback is per number: the mistyped 2 returns to rate 2 and the missing 5 to rate 5,
    // neither to TaxRateNone.
    QCOMPARE(map[2], fiscal::TaxRateVat10);
    QCOMPARE(map[3], fiscal::TaxRateVat0);
    QCOMPARE(map[5], fiscal::TaxRateVat0);
}

void ValuesTest::fullStateFromServiceAnswer()
{
    ZunderFullState state;
    QVERIFY(state.setMap(throughJson(serviceFullStateAnswer())));

    // QDateTime compares moments in time, so this proves that the +0300 was taken into account,
    // not that the offset itself was kept.
    QCOMPARE(state.dt(),
             QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12), Qt::OffsetFromUTC, 3 * 3600));
    QCOMPARE(state.serial(), QStringLiteral("00106700123456"));
    QCOMPARE(state.cashboxVersion(), QStringLiteral("3.1.7"));
    QCOMPARE(state.regNumber(), QStringLiteral("0000000001012345"));
    QCOMPARE(state.fsStatus(), sampleFsStatus());
    QCOMPARE(state.fsStatus().lastDocNumber(), 4294967295u);
    QCOMPARE(state.cycle(), quint16(41));
    QCOMPARE(state.cycleOpened(),
             QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::OffsetFromUTC, 3 * 3600));
    // An absent closing time leaves a null date-time and doesn't make setMap() fail.
    QVERIFY(state.cycleClosed().isNull());
    QCOMPARE(state.lastCheckNumber(), quint16(17));
    QCOMPARE(state.cash(), qtkit::FixNumber(100, qint64(1234567)));
    QCOMPARE(state.cash().toString(), QStringLiteral("12345.67"));
}

void ValuesTest::fullStateRoundTrip()
{
    ZunderFullState state;
    state.setDt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, 7 * 3600));
    state.setSerial(QStringLiteral("12345"));
    state.setCashboxVersion(QStringLiteral("1.0"));
    state.setRegNumber(QStringLiteral("0000000002054321"));
    state.setFsStatus(sampleFsStatus());
    // The top of the quint16 range.
    state.setCycle(65535);
    state.setCycleOpened(QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::OffsetFromUTC, 7 * 3600));
    state.setCycleClosed(QDateTime(QDate(2024, 1, 1), QTime(20, 0), Qt::OffsetFromUTC, 7 * 3600));
    state.setLastCheckNumber(3);
    // With a divisor of 100 this is -0.50, so the sign and the fraction both have to survive.
    state.setCash(qtkit::FixNumber(100, qint64(-50)));

    ZunderFullState back;
    QVERIFY(back.setMap(throughJson(state.toMap())));
    QCOMPARE(back, state);
}

void ValuesTest::fullStateOptionalKeys()
{
    // A register that is not registered: no registration number, no shift times.
    QVariantMap answer = serviceFullStateAnswer();
    // Blanks alone count as no registration number: the three spaces must come out as an empty
    // string.
    answer.insert(QStringLiteral("regNumber"), QStringLiteral("   "));
    answer.remove(QStringLiteral("cycleOpened"));
    answer.insert(QStringLiteral("dt"), QString());

    ZunderFullState state;
    // Set beforehand so that the null expected below proves that setMap() clears a time whose key
    // is absent.
    state.setCycleOpened(QDateTime::currentDateTime());
    QVERIFY(state.setMap(throughJson(answer)));
    QVERIFY(state.regNumber().isEmpty());
    QVERIFY(state.cycleOpened().isNull());
    QVERIFY(!state.dt().isValid());

    // A default state leaves the shift keys out altogether instead of writing them empty.
    const QVariantMap map = throughJson(ZunderFullState().toMap());
    QVERIFY(!map.contains(QStringLiteral("cycleOpened")));
    QVERIFY(!map.contains(QStringLiteral("cycleClosed")));
    QCOMPARE(map.value(QStringLiteral("dt")).toString(), QString());
}

void ValuesTest::fullStateFromBadMap()
{
    QVariantMap answer = serviceFullStateAnswer();
    answer.insert(QStringLiteral("cycleNumber"), -1);
    // Text that isn't a date-time gets a warning of its own, apart from the line about defaults,
    // so this test announces two messages.
    answer.insert(QStringLiteral("cycleClosed"), QStringLiteral("yesterday"));
    answer.remove(QStringLiteral("fsStatus"));

    ZunderFullState state;
    expectBadMapLine("full state", QStringLiteral("fsStatus (missing), cycleNumber (wrong type)"));
    QTest::ignoreMessage(QtWarningMsg, "full state map read without the date-times of cycleClosed");
    QVERIFY(!state.setMap(throughJson(answer)));
    QCOMPARE(state.cycle(), quint16(0));
    QVERIFY(!state.cycleClosed().isValid());
    QCOMPARE(state.fsStatus(), fiscal::FsStatus());
    // A readable field is still taken although three others in the same answer are bad.
    QCOMPARE(state.lastCheckNumber(), quint16(17));
}

// Runs with a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ValuesTest)
#include "tst_values.moc"
