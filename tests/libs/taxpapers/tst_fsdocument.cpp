/*
 * Builds sale and correction documents from checks and compares their tags with expected text.
 * Each test fills a check, adds registration data where header tags matter, hands these to a
 * document and calls build() before it reads the tags. Header tags come from the registration data
 * unless the check carries its own value, while the sums and VAT are worked out from positions,
 * discount and payments. The tests share no state, only helpers.
 */
#include "checkfixture.h"

#include "taxpapers/fiscaldocpropertycomposite.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/fscheck.h"
#include "taxpapers/fscorrectioncheck.h"

#include <QtTest>

using namespace fiscal;

namespace {

// Fields not set here stay empty, and saleDocumentTags relies on that when it expects no BoxId and
// FnsSite tags, so a value added here can break it.
RegData registration()
{
    RegData reg;
    reg.setUserName(QStringLiteral("LLC Horns and Hoofs"));
    reg.setUserInn(QStringLiteral("7707083893"));
    reg.setRegNumeber(QStringLiteral("0000000001029375"));
    reg.setPaymentAddress(QStringLiteral("Moscow"));
    reg.setPaymentPlace(QStringLiteral("Shop 1"));
    reg.setCashBoxSerial(QStringLiteral("123456789"));
    reg.setFsNumber(QStringLiteral("9999078900004321"));
    reg.setCashier(QStringLiteral("Registrar"));
    reg.setOfdInn(QStringLiteral("7704358518"));
    reg.setFdfVersion(2);
    return reg;
}

QString valueText(const BaseFiscalDocument &document, PropertyTag tag)
{
    const PFiscalDocProperty property = document.property(tag);
    return property ? property->valueText() : QStringLiteral("<none>");
}

} // namespace

class TestFsDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saleDocumentTags();
    void sumsByMoneyTypeAndVat_data();
    void sumsByMoneyTypeAndVat();
    void positionsFollowTheCheckDiscount();
    void correctionDocument();
    void propertiesMapReplacesBuiltOne();
};

void TestFsDocument::saleDocumentTags()
{
    Check check;
    check.setType(PaymentTypeIncomeReturn);
    check.setCashier(QStringLiteral("Petrov"));
    check.addOperation(position(QStringLiteral("tea"), "10.00"));
    check.addProperty(FiscalDocPropertyTemplateLoader::create(PropertyTag::CustomerContact,
                                                              QStringLiteral("a@b.c")));

    FsCheck document(true);
    document.setRegData(registration());
    document.setCheck(check);
    // False leaves the positions out: the check has one, yet no Item tag is expected below.
    // positionsFollowTheCheckDiscount passes true and gets them.
    document.build(false);

    QVERIFY(document.isBso());
    QCOMPARE(valueText(document, PropertyTag::UserName), QStringLiteral("LLC Horns and Hoofs"));
    QCOMPARE(valueText(document, PropertyTag::UserInn), QStringLiteral("7707083893"));
    QCOMPARE(valueText(document, PropertyTag::RegNumber), QStringLiteral("0000000001029375"));
    QCOMPARE(valueText(document, PropertyTag::KktSerial), QStringLiteral("123456789"));
    QCOMPARE(valueText(document, PropertyTag::FsNumber), QStringLiteral("9999078900004321"));
    QCOMPARE(valueText(document, PropertyTag::FfdVersion), QStringLiteral("1.05"));
    // The check's cashier is the one who sold.
    QCOMPARE(valueText(document, PropertyTag::Cashier), QStringLiteral("Petrov"));
    QCOMPARE(valueText(document, PropertyTag::CalcSign), QStringLiteral("ВОЗВРАТ ПРИХОДА"));
    QCOMPARE(valueText(document, PropertyTag::CustomerContact), QStringLiteral("a@b.c"));
    QVERIFY(document.property(PropertyTag::DateTime));
    // Empty texts of the registration data make no tags.
    QVERIFY(!document.property(PropertyTag::BoxId));
    QVERIFY(!document.property(PropertyTag::FnsSite));
    QVERIFY(!document.property(PropertyTag::Item));

    // The user INN and registration number set on the check win.
    check.setUserInn(QStringLiteral("500100732259"));
    document.setCheck(check);
    document.build(false);
    QCOMPARE(valueText(document, PropertyTag::UserInn), QStringLiteral("500100732259"));
}

void TestFsDocument::sumsByMoneyTypeAndVat_data()
{
    QTest::addColumn<QStringList>("paid"); // "type:sum"
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("electronic");
    QTest::addColumn<QString>("credit");

    // The paid 200.00 includes 82.00 of change, so the Cash tag has to show 118.00.
    QTest::newRow("cash with change") << QStringList {QStringLiteral("1:200.00")} << "118.00"
                                      << "0.00"
                                      << "<none>";
    QTest::newRow("mixed") << QStringList {QStringLiteral("2:100.00"), QStringLiteral("1:18.00")}
                           << "18.00"
                           << "100.00"
                           << "<none>";
    // Cash and Electronic are present as 0.00 even when unused, while Credit is left out unless
    // something was paid that way.
    QTest::newRow("credit") << QStringList {QStringLiteral("4:118.00")} << "0.00"
                            << "0.00"
                            << "118.00";
}

void TestFsDocument::sumsByMoneyTypeAndVat()
{
    QFETCH(QStringList, paid);
    QFETCH(QString, cash);
    QFETCH(QString, electronic);
    QFETCH(QString, credit);

    Check check;
    // The last argument picks the VAT tag: 1 leads to Vat18, 6 to NoVat and 2, in
    // correctionDocument, to Vat10. The costs 59.00, 40.00 and 19.00 add up to 118.00.
    check.addOperation(position(QStringLiteral("taxed"), "59.00", "1", 1));
    check.addOperation(position(QStringLiteral("also taxed"), "40.00", "1", 1));
    check.addOperation(position(QStringLiteral("free"), "19.00", "1", 6));
    for (const QString &entry : paid) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        // The array made by toLatin1() lives until the end of this statement, so the pointer is
        // valid during the call but must not be kept in a variable.
        check.addPayment(payment(quint8(parts.at(0).toUInt()), parts.at(1).toLatin1().constData()));
    }
    FsCheck document(false);
    document.setCheck(check);
    document.build(false);

    QCOMPARE(valueText(document, PropertyTag::Total), QStringLiteral("118.00"));
    QCOMPARE(valueText(document, PropertyTag::Cash), cash);
    QCOMPARE(valueText(document, PropertyTag::Electronic), electronic);
    QCOMPARE(valueText(document, PropertyTag::Credit), credit);
    // 18/118 of 99.00, and the sum itself for goods without VAT.
    QCOMPARE(valueText(document, PropertyTag::Vat18), QStringLiteral("15.10"));
    QCOMPARE(valueText(document, PropertyTag::NoVat), QStringLiteral("19.00"));
    QVERIFY(!document.property(PropertyTag::Vat10));
}

void TestFsDocument::positionsFollowTheCheckDiscount()
{
    Check check;
    check.addOperation(position(QStringLiteral("a"), "10.00"));
    check.addOperation(position(QStringLiteral("b"), "10.00"));
    check.addOperation(position(QStringLiteral("c"), "10.00"));
    // Takes 10.00 off the whole check, leaving 20.00 for three equal positions. A third of that is
    // no whole number of kopecks, so the shares must be 6.67, 6.67 and 6.66 to keep the sum exact.
    check.setCheckDiscount(discount(false, "10"));
    FsCheck document(false);
    document.setCheck(check);
    document.build(true);

    const QList<PFiscalDocProperty> items = document.properties().values(PropertyTag::Item);
    QCOMPARE(items.size(), 3);
    QStringList costs;
    for (const PFiscalDocProperty &item : items) {
        costs << static_cast<FiscalDocPropertyComposite *>(item.data())
                         ->child(PropertyTag::ItemTotal)
                         ->valueText();
    }
    // Sorting makes the result independent of which position gets the smaller share.
    costs.sort();
    QCOMPARE(costs, (QStringList {QStringLiteral("6.66"), QStringLiteral("6.67"),
                                  QStringLiteral("6.67")}));
    QCOMPARE(valueText(document, PropertyTag::Total), QStringLiteral("20.00"));
    // VAT comes from the discounted total: 20.00 * 18 / 118 = 3.05. Rounding it for each position
    // first would give 1.02 three times, or 3.06.
    QCOMPARE(valueText(document, PropertyTag::Vat18), QStringLiteral("3.05"));
}

// The position supplies the total and the VAT, 500.00 * 10 / 110 = 45.45, but is not listed
// itself, even though build() is given true.
void TestFsDocument::correctionDocument()
{
    CorrectionCheck check;
    check.setType(PaymentTypeIncome);
    check.addOperation(position(QStringLiteral("correction"), "500.00", "1", 2));
    QVERIFY(check.addProperty(
            FiscalDocPropertyTemplateLoader::create(PropertyTag::CorrectionType, 0)));
    check.addPayment(payment(1, "500.00"));

    FsCorrectionCheck document(false);
    document.setRegData(registration());
    document.setCheck(check);
    document.build(true);

    QVERIFY(!document.property(PropertyTag::Item));
    QCOMPARE(valueText(document, PropertyTag::CorrectionType), QStringLiteral("САМОСТОЯТЕЛЬНО"));
    QCOMPARE(valueText(document, PropertyTag::Total), QStringLiteral("500.00"));
    QCOMPARE(valueText(document, PropertyTag::Vat10), QStringLiteral("45.45"));
    QCOMPARE(document.check(), check);
}

void TestFsDocument::propertiesMapReplacesBuiltOne()
{
    FsCheck document(false);
    document.setCheck(Check());
    document.build(true);
    FiscalDocPropertiesMap map = document.properties();
    // Both inserts stay in the map. A single lookup gives the later one, so DocNumber reads 8
    // while values() returns two entries.
    map.insert(PropertyTag::DocNumber,
               FiscalDocPropertyTemplateLoader::create(PropertyTag::DocNumber, 7));
    map.insert(PropertyTag::DocNumber,
               FiscalDocPropertyTemplateLoader::create(PropertyTag::DocNumber, 8));
    document.setPropertiesMap(map);
    document.setDocNumber(8);
    // The largest 32-bit unsigned value would come back as -1 if it passed through a signed int.
    document.setFiscalCode(4294967295u);
    document.setSite(QStringLiteral("www.nalog.gov.ru"));

    QCOMPARE(valueText(document, PropertyTag::DocNumber), QStringLiteral("8"));
    QCOMPARE(document.properties().values(PropertyTag::DocNumber).size(), 2);
    QCOMPARE(document.fiscalCode(), 4294967295u);
    QCOMPARE(document.site(), QStringLiteral("www.nalog.gov.ru"));
}

QTEST_GUILESS_MAIN(TestFsDocument)
#include "tst_fsdocument.moc"
