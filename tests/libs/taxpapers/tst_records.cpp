/*
 * Checks that fiscal records survive conversion to a QVariantMap and back, and that bad maps fall
 * back to defaults with a logged warning. Two builders make filled registration and storage-status
 * records, which the slots send through toMap or the long-named form, then throughJson, then the
 * matching setter, and compare with the original. Data-driven slots take their rows from the
 * partner slot with the _data suffix. The remaining slots pin key names, the validity rule, unit
 * conversion of money and quantities, and the link between tax numbers and property tags.
 */
#include "taxpapers/checkdiscount.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/cycledata.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"
#include "taxpapers/taxrate.h"

#include "support/jsontrip.h"

#include <QtTest>

using namespace fiscal;

namespace {

// Values differ from field to field where the types allow it, so two swapped keys show up in a
// comparison. badMaps also starts from this record, to prove that a bad map replaces old values
// instead of leaving them.
RegData filledRegData()
{
    RegData reg;
    // The leading zeros matter: the number has to travel as text, since a numeric form would come
    // back as 1029375. regDataRoundTrips checks the exact string.
    reg.setRegNumeber(QStringLiteral("0000000001029375"));
    reg.setRegDate(QDate(2021, 3, 4));
    reg.setUserName(QStringLiteral("ООО Ромашка"));
    reg.setUserInn(QStringLiteral("7707083893"));
    reg.setUserEMail(QStringLiteral("shop@example.com"));
    reg.setBoxId(QStringLiteral("A-1"));
    reg.setCashier(QStringLiteral("Иванова"));
    reg.setCashierInn(QStringLiteral("500100732259"));
    reg.setPaymentAddress(QStringLiteral("Москва"));
    reg.setPaymentPlace(QStringLiteral("Касса 1"));
    reg.setOfdName(QStringLiteral("OFD"));
    reg.setOfdInn(QStringLiteral("7704358518"));
    reg.setFnsSite(QStringLiteral("www.nalog.gov.ru"));
    reg.setFsNumber(QStringLiteral("9999078900004321"));
    reg.setAgentFlags(0x41);
    reg.setTaxes(0x21);
    // 0x3FF is 1023, which does not fit in 8 bits, so narrowing this field to one byte on the way
    // would break the round trip.
    reg.setCashboxRegistrationFlags(0x3FF);
    reg.setCashBoxSerial(QStringLiteral("0123456789"));
    reg.setModel(300);
    reg.setModelName(QStringLiteral("Vorn"));
    reg.setVersion(QStringLiteral("3.1"));
    reg.setFdfVersion(2);
    return reg;
}

// The fiscalized flag is set and the closed flag is not, which is the starting phase
// fsStatusForTheWorld expects before it changes the two flags itself.
FsStatus filledFsStatus()
{
    FsStatus status;
    status.setFsNumber(QStringLiteral("9999078900004321"));
    status.setFsVersion(QStringLiteral("fn v 1.0"));
    status.setIsRelease(true);
    status.setFiscalized(true);
    status.setClosed(false);
    status.setHasDocumentData(true);
    status.setCycleIsOpen(true);
    // The largest unsigned 32-bit value. Passing it through a signed 32-bit integer would spoil
    // it, while a JSON double still holds it exactly.
    status.setLastDocNumber(4294967295u);
    status.setLastDocDt(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
    status.setWarnings(0x81);
    FsLifeTimeData lifeTime;
    lifeTime.setAvailableRegistrations(29);
    lifeTime.setCompletedRegistrations(1);
    lifeTime.setExpirationDt(QDate(2022, 12, 31));
    status.setLifeTime(lifeTime);
    FsOfdTransportState transport;
    // The upper limit of quint16, so a reader whose range check is one too strict would reject it
    // and leave the default.
    transport.setOfflineDocsCount(65535);
    transport.setFirstDocNumber(17);
    transport.setFirstDocDt(QDateTime(QDate(2021, 5, 1), QTime(0, 0, 1)));
    status.setTransportState(transport);
    return status;
}

// A record read back from each of its two map forms equals what was written.
template<class Record>
void verifyBothForms(const Record &record, QVariantMap (Record::*toLong)() const,
                     void (Record::*setLong)(const QVariantMap &))
{
    Record shortForm;
    shortForm.setMap(throughJson(record.toMap()));
    QCOMPARE(shortForm, record);
    Record longForm;
    (longForm.*setLong)(throughJson((record.*toLong)()));
    QCOMPARE(longForm, record);
    // Equal sizes show that both forms write the same number of top-level keys, so a field added
    // to one form must be added to the other as well.
    QCOMPARE(record.toMap().size(), (record.*toLong)().size());
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test itself: it fills the table, and its partner then runs once per row.
class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regDataRoundTrips();
    void regDataKeysLeaveTheFullStateAlone();
    void regDataValidity_data();
    void regDataValidity();
    void fsStatusRoundTrips();
    void fsStatusForTheWorld();
    void cycleDataRoundTrips();
    void checkValuesRoundTrip();
    void positionFromCommandParameters();
    void badMaps_data();
    void badMaps();
    void taxRates();
};

void TestRecords::regDataRoundTrips()
{
    const RegData reg = filledRegData();
    verifyBothForms(reg, &RegData::toBeutyMap, &RegData::setBeutyMap);
    QCOMPARE(reg.toBeutyMap().value(QStringLiteral("regNumber")).toString(),
             QStringLiteral("0000000001029375"));
    QCOMPARE(reg.toBeutyMap().value(QStringLiteral("regDate")).toString(),
             QStringLiteral("2021-03-04"));
}

void TestRecords::regDataKeysLeaveTheFullStateAlone()
{
    // The registration data lies at the top level of the full-state map, whose own keys
    // would overwrite any of the same name.
    const QStringList fullStateShort
            = {QStringLiteral("fsStatus"), QStringLiteral("cash"),    QStringLiteral("cbNum"),
               QStringLiteral("cashier"),  QStringLiteral("cycle"),   QStringLiteral("dt"),
               QStringLiteral("flags"),    QStringLiteral("intrs"),   QStringLiteral("intrsSum"),
               QStringLiteral("mode"),     QStringLiteral("sMode"),   QStringLiteral("model"),
               QStringLiteral("modelstr"), QStringLiteral("payouts"), QStringLiteral("payoutsSum"),
               QStringLiteral("sFlags"),   QStringLiteral("ver"),     QStringLiteral("subver"),
               QStringLiteral("hnpc"),     QStringLiteral("lcnum"),   QStringLiteral("cOp"),
               QStringLiteral("cCl")};
    // The long names of the same 22 keys, in the same order as the short list. Some are identical
    // in both, such as cashier and model, so RegData has to write its own cashier and model under
    // different names in either form.
    const QStringList fullStateLong = {QStringLiteral("fsStatus"),
                                       QStringLiteral("cash"),
                                       QStringLiteral("cashBoxNumber"),
                                       QStringLiteral("cashier"),
                                       QStringLiteral("cycleNumber"),
                                       QStringLiteral("dt"),
                                       QStringLiteral("flags"),
                                       QStringLiteral("introductions"),
                                       QStringLiteral("introductionsSum"),
                                       QStringLiteral("mode"),
                                       QStringLiteral("subMode"),
                                       QStringLiteral("model"),
                                       QStringLiteral("modelstr"),
                                       QStringLiteral("payouts"),
                                       QStringLiteral("payoutsSum"),
                                       QStringLiteral("shortFlags"),
                                       QStringLiteral("ver"),
                                       QStringLiteral("subver"),
                                       QStringLiteral("hasNotPrintedCheck"),
                                       QStringLiteral("lastCheckNumber"),
                                       QStringLiteral("cycleOpened"),
                                       QStringLiteral("cycleClosed")};
    // A default record is enough here because only key names are examined. The key is passed as
    // the failure message, so a clash is reported by name.
    for (const QString &key : RegData().toMap().keys())
        QVERIFY2(!fullStateShort.contains(key), qPrintable(key));
    for (const QString &key : RegData().toBeutyMap().keys())
        QVERIFY2(!fullStateLong.contains(key), qPrintable(key));
}

void TestRecords::regDataValidity_data()
{
    QTest::addColumn<QString>("regNumber");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("valid");

    QTest::newRow("registered") << "0000000001029375"
                                << "7707083893" << true;
    // Two spaces instead of an empty text: a number made only of blanks has to count as missing,
    // so a plain isEmpty test in isValid would not do.
    QTest::newRow("no registration number") << "  "
                                            << "7707083893" << false;
    QTest::newRow("no INN") << "0000000001029375"
                            << "" << false;
}

void TestRecords::regDataValidity()
{
    QFETCH(QString, regNumber);
    QFETCH(QString, inn);
    QFETCH(bool, valid);

    RegData reg;
    reg.setRegNumeber(regNumber);
    reg.setUserInn(inn);
    QCOMPARE(reg.isValid(), valid);
    QVERIFY(!RegData().isValid());
}

void TestRecords::fsStatusRoundTrips()
{
    const FsStatus status = filledFsStatus();
    verifyBothForms(status, &FsStatus::toBeautyMap, &FsStatus::setBeautyMap);
    // The helper relies on operator==, so the two boundary numbers are also read through their
    // getters and compared with literals.
    FsStatus longForm;
    longForm.setBeautyMap(throughJson(status.toBeautyMap()));
    QCOMPARE(longForm.lastDocNumber(), 4294967295u);
    QCOMPARE(longForm.transportState().offlineDocsCount(), quint16(65535));

    // Each form is read only by its own reader.
    FsStatus wrongForm;
    // Three warnings are expected, one from the status and one from each nested record.
    // ignoreMessage must come before the call that logs, and the test fails if an announced
    // message does not appear.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("fiscal storage status map read")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("life time map read")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("transport state map read")));
    // Feeding the long form to the short reader must yield a default record. Even the parts whose
    // keys the reader does not find are reset, not guessed from similar names.
    wrongForm.setMap(status.toBeautyMap());
    QCOMPARE(wrongForm, FsStatus());
}

void TestRecords::fsStatusForTheWorld()
{
    FsStatus status = filledFsStatus();
    QVariantMap world = status.toWorld();
    QCOMPARE(world.value(QStringLiteral("fsNumber")).toString(),
             QStringLiteral("9999078900004321"));
    QCOMPARE(world.value(QStringLiteral("phase")).toString(), QStringLiteral("Fiscalized"));
    QCOMPARE(world.value(QStringLiteral("lastDocNumber")).toString(), QStringLiteral("4294967295"));
    // The expiration date is set on the nested life-time record, yet this form carries it at the
    // top level.
    QCOMPARE(world.value(QStringLiteral("expirationDt")).toString(), QStringLiteral("2022-12-31"));
    // Fiscalized is still true here, so the closed flag has to win when the phase is chosen. It is
    // cleared again below, because otherwise the phase would stay Closed and the last case could
    // not be reached.
    status.setClosed(true);
    QCOMPARE(status.toWorld().value(QStringLiteral("phase")).toString(), QStringLiteral("Closed"));
    status.setClosed(false);
    status.setFiscalized(false);
    QCOMPARE(status.toWorld().value(QStringLiteral("phase")).toString(),
             QStringLiteral("Not fiscalized"));
}

void TestRecords::cycleDataRoundTrips()
{
    CycleData cycle;
    cycle.setNumber(65535);
    cycle.setFlags(1);
    cycle.setLastCheckNumber(41);
    cycle.setOpened(QDateTime(QDate(2021, 1, 1), QTime(9, 0)));
    cycle.setClosed(QDateTime(QDate(2021, 1, 1), QTime(21, 0)));
    // The first argument is the scale and the second the raw value: 12345 at scale 100 is 123.45.
    cycle.setCash(qtkit::FixNumber(100, qint64(12345)));
    cycle.setIntroductions(3);
    cycle.setIntroductionsSumm(qtkit::FixNumber(10, qint64(15)));
    cycle.setPayouts(2);
    cycle.setPayoutsSumm(qtkit::FixNumber(100, qint64(99)));

    CycleData back;
    back.setMap(throughJson(cycle.toMap()));
    QCOMPARE(back, cycle);
    // The sum went in as 15 at scale 10, that is 1.5, and must come back as 150 at scale 100: the
    // same amount, expressed in hundredths.
    QCOMPARE(back.introductionsSumm().value(), qint64(150));
    QCOMPARE(back.introductionsSumm().scale(), 100u);

    // A shift that is open has no closing time.
    CycleData open;
    open.setNumber(7);
    CycleData openBack;
    openBack.setMap(throughJson(open.toMap()));
    QVERIFY(openBack.closed().isNull());
    QCOMPARE(openBack, open);
}

void TestRecords::checkValuesRoundTrip()
{
    CheckDiscount discount;
    discount.setType(3);
    discount.setPercent(true);
    // 1050 at scale 100 is 10.50, and with the percent flag set it is a rate, not a sum of money.
    // The same discount is nested in the operation below.
    discount.setValue(qtkit::FixNumber(100, qint64(1050)));
    discount.setName(QStringLiteral("Постоянный покупатель"));
    discount.setIsDiscount(false);
    CheckDiscount discountBack;
    discountBack.setMap(throughJson(discount.toMap()));
    QCOMPARE(discountBack, discount);
    QVERIFY(CheckDiscount().isEmpty());

    CheckPayment payment(MoneyTypeOther, qtkit::FixNumber(100, qint64(1)));
    CheckPayment paymentBack;
    paymentBack.setMap(throughJson(payment.toMap()));
    QCOMPARE(paymentBack, payment);

    CheckOperation operation;
    operation.setItemName(QStringLiteral("Хлеб"));
    // 45.99 times 1.250 is 57.4875 before the discount, which is no whole number of hundredths, so
    // the total depends on rounding.
    operation.setPrice(qtkit::FixNumber(100, qint64(4599)));
    operation.setQuantity(qtkit::FixNumber(1000, qint64(1250)));
    operation.setDiscount(discount);
    operation.setSection(2);
    operation.setSectionName(QStringLiteral("Бакалея"));
    // Number and tag are set separately and have to agree: taxTagOf(5) gives Vat0, as taxRates
    // checks.
    operation.setTaxNumber(5);
    operation.setTaxTag(PropertyTag::Vat0);
    operation.setMethod(3);
    operation.setBarcode(QStringLiteral("4600000000000"));
    // The unit arrives as a fiscal property and not through a setter of its own, so this also
    // covers carrying such a value into the map and back.
    operation.fromProperty(
            FiscalDocPropertyTemplateLoader::create(PropertyTag::Unit, QStringLiteral("шт")));
    CheckOperation operationBack;
    operationBack.setMap(throughJson(operation.toMap()));
    QCOMPARE(operationBack, operation);
    // Compares the restored total with the original one instead of a literal, so no particular
    // rounding is fixed here; positionFromCommandParameters does that.
    QCOMPARE(operationBack.total(), operation.total());
}

void TestRecords::positionFromCommandParameters()
{
    // The register command gives amounts at any scale; the position keeps kopecks and
    // thousandths.
    const QVariantMap parameters
            = {{QStringLiteral("flags"), 0},
               {QStringLiteral("name"), QStringLiteral("Молоко")},
               {QStringLiteral("price"),
                QVariantMap {{QStringLiteral("scale"), 1000}, {QStringLiteral("value"), 59990}}},
               {QStringLiteral("quantity"),
                QVariantMap {{QStringLiteral("scale"), 100}, {QStringLiteral("value"), 150}}},
               {QStringLiteral("tax"), 2},
               {QStringLiteral("section"), 0}};
    CheckOperation operation;
    operation.setMap(parameters);
    QCOMPARE(operation.itemName(), QStringLiteral("Молоко"));
    QCOMPARE(operation.price().scale(), 100u);
    // 59990 at scale 1000 is 59.99, so it becomes 5999 at scale 100. Likewise the quantity, 150 at
    // scale 100, is 1.5 and becomes 1500 at scale 1000.
    QCOMPARE(operation.price().value(), qint64(5999));
    QCOMPARE(operation.quantity().scale(), 1000u);
    QCOMPARE(operation.quantity().value(), qint64(1500));
    // 59.99 times 1.5 is 89.985, and the half is rounded up; cutting it off would give 89.98.
    QCOMPARE(operation.total().toFixedString(), QStringLiteral("89.99"));
    QCOMPARE(operation.section(), 0);
    // The parameters hold neither a discount nor a method, so the position must report no discount
    // and fall back to DefaultMethod.
    QVERIFY(!operation.hasDiscount());
    QCOMPARE(int(operation.method()), int(CheckOperation::DefaultMethod));
}

void TestRecords::badMaps_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("logged");

    // 300 exceeds the 255 a quint8 can hold, and -1 lies below the range of a quint16. Both must
    // turn into 0; plain casts would give 44 and 65535.
    QTest::newRow("registration data, numbers too wide")
            << "regData"
            << QVariantMap {{QStringLiteral("af"), 300},
                            {QStringLiteral("rm"), -1},
                            {QStringLiteral("rd"), QStringLiteral("not a date")}}
            << "registration data map read with defaults for:.*rd \\(wrong type\\)";
    // The keys of the previous row are absent here, yet badMaps makes the same checks, so a
    // missing key has to give the default just as a wrong one does.
    QTest::newRow("registration data, a list for a text")
            << "regData" << QVariantMap {{QStringLiteral("un"), QVariantList {1, 2}}}
            << "un \\(wrong type\\)";
    // The pattern wants the two names side by side, so it also fixes their order in the warning.
    // The valid fn must still be read although its neighbours are rejected.
    QTest::newRow("storage status, nested part not a map")
            << "fsStatus"
            << QVariantMap {{QStringLiteral("fn"), QStringLiteral("1")},
                            {QStringLiteral("lt"), QStringLiteral("soon")},
                            {QStringLiteral("ts"), 5}}
            << "lt \\(wrong type\\), ts \\(wrong type\\)";
    // Cash is a bare 100 here, while an amount has to be a map with a scale and a value.
    QTest::newRow("shift, negative count")
            << "cycle"
            << QVariantMap {{QStringLiteral("number"), -5}, {QStringLiteral("cash"), 100}}
            << "number \\(wrong type\\).*cash \\(wrong type\\)";
    QTest::newRow("payment, sum as text")
            << "payment"
            << QVariantMap {{QStringLiteral("type"), 1},
                            {QStringLiteral("sum"), QStringLiteral("100")}}
            << "sum \\(wrong type\\)";
    // QVariant::toBool would turn the text "maybe" into true, so the reader has to check the type
    // before converting.
    QTest::newRow("discount, value without digits")
            << "discount"
            << QVariantMap {{QStringLiteral("percent"), QStringLiteral("maybe")},
                            {QStringLiteral("value"),
                             QVariantMap {{QStringLiteral("value"), QStringLiteral("x")}}}}
            << "percent \\(wrong type\\), value \\(wrong type\\)";
}

void TestRecords::badMaps()
{
    QFETCH(QString, record);
    QFETCH(QVariantMap, map);
    QFETCH(QString, logged);

    // The pattern is registered before setMap runs, and the row fails if no warning matches it, so
    // a silent fallback to defaults is not accepted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
    if (record == QLatin1String("regData")) {
        RegData reg = filledRegData();
        reg.setMap(map);
        QCOMPARE(reg.agentFlags(), quint8(0));
        QCOMPARE(reg.model(), quint16(0));
        QVERIFY(!reg.regDate().isValid());
        QVERIFY(reg.userName().isEmpty());
    } else if (record == QLatin1String("fsStatus")) {
        // Nested records log warnings of their own besides the outer one, even when the value
        // given for them is not a map at all.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("life time map read")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("transport state map read")));
        FsStatus status = filledFsStatus();
        status.setMap(map);
        QCOMPARE(status.fsNumber(), QStringLiteral("1"));
        QCOMPARE(status.lifeTime(), FsLifeTimeData());
        QCOMPARE(status.transportState(), FsOfdTransportState());
    } else if (record == QLatin1String("cycle")) {
        CycleData cycle;
        cycle.setMap(map);
        QCOMPARE(cycle.number(), quint16(0));
        QCOMPARE(cycle.cash().value(), qint64(0));
    } else if (record == QLatin1String("payment")) {
        CheckPayment payment;
        payment.setMap(map);
        QCOMPARE(payment.moneyType(), MoneyTypeCash);
        // The text "100" must not be converted into an amount; the sum stays at zero while the
        // type beside it is still read.
        QCOMPARE(payment.sum().value(), qint64(0));
    } else {
        // Any tag not matched above lands here, so a row for a new kind of record needs its own
        // branch before this one.
        CheckDiscount discount;
        discount.setMap(map);
        QVERIFY(discount.isEmpty());
        QVERIFY(!discount.percent());
    }
}

void TestRecords::taxRates()
{
    // The loop and the calls below use bare numbers, so the two ends of the enumeration are pinned
    // first: renumbering it would shift the meaning of stored tax numbers.
    QCOMPARE(int(TaxRateVat18), 1);
    QCOMPARE(int(TaxRateNoVat), 6);
    for (int tax = 1; tax <= 6; ++tax)
        QVERIFY(CheckOperation::taxTagOf(tax) != PropertyTag(0));
    QCOMPARE(CheckOperation::taxTagOf(1), PropertyTag::Vat18);
    QCOMPARE(CheckOperation::taxTagOf(2), PropertyTag::Vat10);
    QCOMPARE(CheckOperation::taxTagOf(3), PropertyTag::Vat18118);
    QCOMPARE(CheckOperation::taxTagOf(4), PropertyTag::Vat10110);
    QCOMPARE(CheckOperation::taxTagOf(5), PropertyTag::Vat0);
    QCOMPARE(CheckOperation::taxTagOf(6), PropertyTag::NoVat);
    // One past the last rate: an unknown number gives the zero tag, which the loop above shows no
    // valid rate uses.
    QCOMPARE(CheckOperation::taxTagOf(7), PropertyTag(0));
}

// Supplies a main function with a QCoreApplication, so the tests run without a display. The moc
// include has to follow because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
