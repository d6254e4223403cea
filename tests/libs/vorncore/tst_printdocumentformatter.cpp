// The print document formatter lays out receipts of registered checks and the text and
// barcode blocks of client documents within the register's printing settings.

#include "vorncore/frtypeandmodes.h"
#include "vorncore/printdocumentformatter.h"

#include "taxpapers/check.h"
#include "taxpapers/correctioncheck.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/fscheck.h"
#include "taxpapers/fscorrectioncheck.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using fiscal::PropertyTag;

// Flattens the blocks in document order, so lines that follow each other in the list may come from
// different blocks. Tests that look at the line after a found one rely on this order.
QStringList lines(const frprint::TextPrinterDocument &document)
{
    QStringList all;
    for (const frprint::DocumentBlock &block : document.blocks())
        all += block.text();
    return all;
}

// The newline stands only between lines and not after the last one. A pattern that ends in "\n"
// therefore also demands that another line follows.
QString text(const frprint::TextPrinterDocument &document)
{
    return lines(document).join(QLatin1Char('\n'));
}

// Registration data shared by the sale, correction and agent documents. The user name set here is
// what saleReceipt() expects as the first line of the first block.
fiscal::RegData regData()
{
    fiscal::RegData data;
    data.setUserName(QStringLiteral("ООО \"РОМАШКА\""));
    data.setUserInn(QStringLiteral("7707083893"));
    data.setRegNumeber(QStringLiteral("0000000001012345"));
    data.setPaymentAddress(QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    data.setFsNumber(QStringLiteral("9999078900012345"));
    data.setFnsSite(QStringLiteral("www.nalog.gov.ru"));
    return data;
}

// Price is in hundredths and quantity in thousandths: 8990 and 2000 mean 89.90 and 2 pieces, which
// the receipt shows as "2 x 89.90" with the sum 179.80.
fiscal::CheckOperation position(const QString &name, qint64 price, qint64 quantity)
{
    fiscal::CheckOperation operation;
    operation.setItemName(name);
    operation.setPrice(qtkit::FixNumber(100, price));
    operation.setQuantity(qtkit::FixNumber(1000, quantity));
    operation.setTaxNumber(2);
    return operation;
}

// Builds the sale that several tests measure against: 2 x 89.90 plus 1 x 54.50 is 234.30, and
// 250.00 in cash leaves 15.70 change. Altering a price, a quantity or the payment here means
// altering the sums expected in saleReceipt().
fiscal::FsCheck saleDocument(bool bso = false)
{
    fiscal::Check check;
    check.setCheckType(1);
    check.setType(fiscal::PaymentTypeIncome);
    check.setCashier(QStringLiteral("Иванова"));
    check.addOperation(position(QStringLiteral("Молоко"), 8990, 2000));
    check.addOperation(position(QStringLiteral("Хлеб"), 5450, 1000));
    check.addPayment(
            fiscal::CheckPayment(fiscal::MoneyTypeCash, qtkit::FixNumber(100, qint64(25000))));
    fiscal::FsCheck document(bso);
    document.setRegData(regData());
    document.setCheck(check);
    // The registration data and the check go in before build(), while the document number, fiscal
    // sign and site are set on the document already built.
    document.build(true);
    document.setDocNumber(101);
    document.setFiscalCode(3181024323u);
    document.setSite(QStringLiteral("https://taxcom.ru"));
    return document;
}

} // namespace

// Qt Test calls init() before each test function and before each data row, and feeds a test from
// the slot of the same name ending in _data. Nothing saved by one row is therefore seen by the
// next.
class TestPrintDocumentFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void saleReceipt();
    void receiptKind_data();
    void receiptKind();
    void copyIsMarkedAtItsTop();
    void agentPositionShowsItsTags();
    void linesKeepToThePrinterWidth_data();
    void linesKeepToThePrinterWidth();
    void simpleBlock();
    void barcode_data();
    void barcode();

private:
    // Owns the folder that the settings tables point to. It has to outlive every formatter and
    // settings object of the running test, and is deleted when the next init() replaces it.
    QScopedPointer<QTemporaryDir> m_tables;
};

void TestPrintDocumentFormatter::init()
{
    // An empty folder for each run gives default settings unless the test saves its own. The
    // tables path is static, so without this step the widths and margins saved by one test would
    // change the layout in the next.
    m_tables.reset(new QTemporaryDir);
    QVERIFY(m_tables->isValid());
    core::ZunderSettingsTable::setTablesPath(m_tables->path());
}

void TestPrintDocumentFormatter::saleReceipt()
{
    const core::PrintDocumentFormatter formatter;
    const frprint::TextPrinterDocument receipt = formatter.prepareFsCheck(saleDocument(), false);
    const QStringList all = lines(receipt);
    const QString printed = text(receipt);

    const QList<frprint::DocumentBlock> blocks = receipt.blocks();
    QCOMPARE(blocks.constFirst().alignment(), frprint::TextAlignCenter);
    QCOMPARE(blocks.constFirst().text().constFirst(), QStringLiteral("ООО \"РОМАШКА\""));
    QCOMPARE(blocks.at(1).text(),
             (QStringList {QStringLiteral("КАССОВЫЙ ЧЕК"), QStringLiteral("ПРИХОД")}));
    // Positions in the order they were sold, each with its sum.
    const int milk = all.indexOf(QStringLiteral("Молоко"));
    // indexOf() gives -1 for a missing line, so the check that bread comes after a found milk line
    // also proves that bread was printed. The line after the milk name is then read as its
    // quantity, price and sum.
    const int bread = all.indexOf(QStringLiteral("Хлеб"));
    QVERIFY2(milk >= 0 && bread > milk, qPrintable(printed));
    QVERIFY(all.at(milk + 1).startsWith(QStringLiteral("2 x 89.90")));
    QVERIFY(all.at(milk + 1).endsWith(QStringLiteral("=179.80")));
    QVERIFY(printed.contains(QRegularExpression(QStringLiteral("ИТОГ +=234.30"))));
    QVERIFY(printed.contains(QRegularExpression(QStringLiteral("ПОЛУЧЕНО +=250.00"))));
    QVERIFY(printed.contains(QRegularExpression(QStringLiteral("СДАЧА +=15.70"))));
    // The fiscal sign and number are the document's own.
    QVERIFY(printed.contains(QRegularExpression(QStringLiteral("ФД +101\n"))));
    // The line break in the pattern pins the end of the number, so a longer number that merely
    // starts with these digits would not match.
    QVERIFY(printed.contains(QRegularExpression(QStringLiteral("ФП +3181024323\n"))));
    QVERIFY(printed.contains(QRegularExpression(QStringLiteral("САЙТ ОФД +https://taxcom.ru"))));
    QVERIFY(!printed.contains(QStringLiteral("КОПИЯ")));
    QCOMPARE(receipt.currentTicketAction(), quint8(frprint::TextPrinterDocument::CutTicket));
    // Font and line spacing are lists parallel to the text, with one entry for each line. A block
    // whose lists differ in length would leave a line without its style.
    for (const frprint::DocumentBlock &block : blocks) {
        QCOMPARE(block.font().size(), block.text().size());
        QCOMPARE(block.lineSpacing().size(), block.text().size());
    }
}

// Each row names a title that must appear and words that must not. The titles are looked for as
// parts of the text, so the absent words are what tells kinds apart: "КАССОВЫЙ ЧЕК" alone would
// also be found in a correction's title.
void TestPrintDocumentFormatter::receiptKind_data()
{
    QTest::addColumn<bool>("correction");
    QTest::addColumn<bool>("bso");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("absent");

    // The correction is paid 150.00 in cash for its 100.00: a correction shows no change.
    const QStringList noChange = {QStringLiteral("ПОЛУЧЕНО"), QStringLiteral("СДАЧА")};
    QTest::newRow("copy") << false << false << true << "КОПИЯ"
                          << QStringList {QStringLiteral("БЛАНК")};
    QTest::newRow("strict-reporting form") << false << true << false << "БЛАНК СТРОГОЙ ОТЧЕТНОСТИ"
                                           << QStringList {QStringLiteral("КАССОВЫЙ ЧЕК")};
    QTest::newRow("correction") << true << false << false << "КАССОВЫЙ ЧЕК КОРРЕКЦИИ"
                                << QStringList {QStringLiteral("САЙТ ОФД")} + noChange;
    QTest::newRow("correction form") << true << true << false << "БСО КОРРЕКЦИИ"
                                     << QStringList {QStringLiteral("КАССОВЫЙ ЧЕК")} + noChange;
}

// The copy flag matters only for sales, as prepareFsCorrectionCheck() takes none. Both branches
// leave their result in the same receipt, so the title and the absent words are checked in one
// place.
void TestPrintDocumentFormatter::receiptKind()
{
    QFETCH(bool, correction);
    QFETCH(bool, bso);
    QFETCH(bool, copy);
    QFETCH(QString, title);
    QFETCH(QStringList, absent);

    const core::PrintDocumentFormatter formatter;
    frprint::TextPrinterDocument receipt;
    if (correction) {
        fiscal::CorrectionCheck check;
        check.setCheckType(7);
        check.setType(fiscal::PaymentTypeIncome);
        // 10000 hundredths times 1000 thousandths is 100.00, the total looked for below, while the
        // cash payment of 15000 is 150.00.
        check.addOperation(position(QStringLiteral("Коррекция"), 10000, 1000));
        check.addPayment(
                fiscal::CheckPayment(fiscal::MoneyTypeCash, qtkit::FixNumber(100, qint64(15000))));
        // The value 1 of this tag has to come out in words, as the line "ПО ПРЕДПИСАНИЮ" checked
        // after formatting.
        QVERIFY(check.addProperty(
                fiscal::FiscalDocPropertyTemplateLoader::create(PropertyTag::CorrectionType, 1)));
        fiscal::FsCorrectionCheck document(bso);
        document.setRegData(regData());
        document.setCheck(check);
        document.build(true);
        receipt = formatter.prepareFsCorrectionCheck(document);
        QVERIFY(text(receipt).contains(QStringLiteral("ПО ПРЕДПИСАНИЮ")));
        QVERIFY2(text(receipt).contains(QRegularExpression(QStringLiteral("ИТОГ +=100.00"))),
                 qPrintable(text(receipt)));
    } else {
        receipt = formatter.prepareFsCheck(saleDocument(bso), copy);
    }
    QVERIFY2(text(receipt).contains(title), qPrintable(text(receipt)));
    for (const QString &word : absent)
        QVERIFY2(!text(receipt).contains(word),
                 qPrintable(word + QLatin1Char('\n') + text(receipt)));
}

// Saves a margin and a font that differ from the defaults before the formatter is made, so that
// the mark can be seen to follow the register's settings and not fixed values.
void TestPrintDocumentFormatter::copyIsMarkedAtItsTop()
{
    core::FrTypeAndModes settings;
    QVERIFY(settings.setSymbolsPerLine(42));
    QVERIFY(settings.setValue(1, core::FrTypeAndModes::SpacesOnLeft, 4));
    QVERIFY(settings.setValue(1, core::FrTypeAndModes::FontSize, 2));
    QVERIFY(settings.save());
    const core::PrintDocumentFormatter formatter;
    const frprint::TextPrinterDocument original = formatter.prepareFsCheck(saleDocument(), false);

    const frprint::TextPrinterDocument copy = formatter.markedAsCopy(original);

    // A line of its own above everything the original prints, in the receipt's own font
    // and margin; the original stays as it was.
    const frprint::DocumentBlock mark = copy.blocks().constFirst();
    QCOMPARE(mark.text(), QStringList {QStringLiteral("КОПИЯ")});
    QCOMPARE(mark.alignment(), frprint::TextAlignCenter);
    // One font byte for each of the five letters of "КОПИЯ", each holding the saved font size 2.
    QCOMPARE(mark.font(), QList<QByteArray> {QByteArray(5, 2)});
    QCOMPARE(mark.spacesBefore(), 4);
    QVERIFY(mark.qrCode().isEmpty());
    // Without its first block the copy must equal the original block for block, so marking adds a
    // line and lays nothing out again.
    QCOMPARE(copy.blocks().mid(1), original.blocks());
    QCOMPARE(copy.currentTicketAction(), original.currentTicketAction());
    QVERIFY(!text(original).contains(QStringLiteral("КОПИЯ")));
}

// No settings are saved here, so the default width of 48 characters applies, and the spaces
// expected below are counted from it.
void TestPrintDocumentFormatter::agentPositionShowsItsTags()
{
    fiscal::CheckOperation payment = position(QStringLiteral("Оплата связи"), 50000, 1000);
    // A QVERIFY that fails inside the lambda leaves only the lambda: the test is marked as failed,
    // but the statements after the call still run.
    const auto add = [&payment](PropertyTag tag, const QVariant &value) {
        QVERIFY(payment.fromProperty(fiscal::FiscalDocPropertyTemplateLoader::create(tag, value)));
    };
    add(PropertyTag::ItemAgentFlags, 0x04);
    add(PropertyTag::SupplierInn, QStringLiteral("500100732259"));
    // A line break separates the details and a tab separates a caption from its value. The second
    // detail has an empty value, and the third is too wide for one line: 36 characters of caption
    // and 20 of value make 56, over 48.
    add(PropertyTag::SupplierPaymentDetails,
        QStringLiteral("Номер телефона\t9990001122\nДоговор\t\nЛицевой счет очень длинного "
                       "названия\t12345678901234567890"));
    fiscal::Check check;
    check.setCheckType(1);
    check.setType(fiscal::PaymentTypeIncome);
    check.addOperation(payment);
    fiscal::FsCheck document(false);
    document.setRegData(regData());
    document.setCheck(check);
    document.build(true);

    const QStringList all = lines(core::PrintDocumentFormatter().prepareFsCheck(document, false));
    const QString printed = all.join(QLatin1Char('\n'));
    QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("АГЕНТ +ПЛ. АГЕНТ"))),
             qPrintable(printed));
    QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("ИНН ПОСТАВЩИКА +500100732259"))),
             qPrintable(printed));
    // Each payment detail on a line of its own, its caption apart from its value; one too
    // long for a line goes on two.
    QVERIFY2(all.contains(QStringLiteral("Номер телефона") + QString(24, QLatin1Char(' '))
                          + QStringLiteral("9990001122")),
             qPrintable(printed));
    // Padding fills the line even without a value: 7 letters and 41 spaces make 48, just as 14 +
    // 24 + 10 do for the phone number above.
    QVERIFY2(all.contains(QStringLiteral("Договор") + QString(41, QLatin1Char(' '))),
             qPrintable(printed));
    // The list search matches whole lines, so the caption must stand alone with no padding after
    // it. Its value goes to the right edge of the next line: 28 spaces and 20 digits make 48.
    const int account = all.indexOf(QStringLiteral("Лицевой счет очень длинного названия"));
    QVERIFY2(account >= 0, qPrintable(printed));
    QCOMPARE(all.value(account + 1),
             QString(28, QLatin1Char(' ')) + QStringLiteral("12345678901234567890"));
    QVERIFY2(!printed.contains(QLatin1Char('\t')), qPrintable(printed));
}

// A symbols value of -1 leaves the settings unsaved. The width is what remains after the margin,
// as 42 - 4 = 38, but a margin of 20 on a line of 20 leaves nothing, so it is dropped and the full
// 20 stay usable.
void TestPrintDocumentFormatter::linesKeepToThePrinterWidth_data()
{
    QTest::addColumn<int>("symbols");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("width");

    QTest::newRow("default settings") << -1 << 0 << 48;
    QTest::newRow("narrow printer") << 32 << 0 << 32;
    QTest::newRow("left margin") << 42 << 4 << 38;
    QTest::newRow("very narrow") << 12 << 0 << 12;
    QTest::newRow("margin without room") << 20 << 20 << 20;
}

// Adds a position whose name of 85 characters exceeds every width in the table. Its longest word
// has 12 letters, just the narrowest width, so the name can be broken at spaces in every row and
// each sampled word must be found whole on exactly one line.
void TestPrintDocumentFormatter::linesKeepToThePrinterWidth()
{
    QFETCH(int, symbols);
    QFETCH(int, margin);
    QFETCH(int, width);

    if (symbols >= 0) {
        core::FrTypeAndModes settings;
        QVERIFY(settings.setSymbolsPerLine(uchar(symbols)));
        QVERIFY(settings.setValue(1, core::FrTypeAndModes::SpacesOnLeft, margin));
        QVERIFY(settings.save());
    }
    fiscal::FsCheck document = saleDocument();
    // The check is copied out, extended and set again, and the document is then rebuilt so that
    // the receipt is laid out from the longer check.
    fiscal::Check check = document.check();
    check.addOperation(position(QStringLiteral("Сыр российский весовой, фасованный в вакуумную "
                                               "упаковку, производства Алтайского края"),
                                129900, 350));
    document.setCheck(check);
    document.build(true);

    const core::PrintDocumentFormatter formatter;
    const frprint::TextPrinterDocument receipt = formatter.prepareFsCheck(document, false);

    QCOMPARE(formatter.lineWidth(), width);
    for (const QString &line : lines(receipt))
        QVERIFY2(line.size() <= width, qPrintable(line));
    // Margin and text width must fill the printer line exactly: 4 + 38 = 42. For the margin
    // without room this demands 0 + 20 = 20, so the block must not keep the margin that the width
    // ignored.
    for (const frprint::DocumentBlock &block : receipt.blocks())
        QCOMPARE(block.spacesBefore() + width, symbols >= 0 ? symbols : width);
    // Broken between words, none of which is lost.
    for (const QString &word : {QStringLiteral("российский"), QStringLiteral("вакуумную"),
                                QStringLiteral("Алтайского"), QStringLiteral("края")})
        QVERIFY2(lines(receipt).filter(word).size() == 1, qPrintable(word));
}

// The font 2, the format 1 and the line spacing 7 are all different, so a mix-up between these
// arguments would show in the result.
void TestPrintDocumentFormatter::simpleBlock()
{
    const core::PrintDocumentFormatter formatter;
    const frprint::DocumentBlock block = formatter.prpareSimpleBlock(
            {QStringLiteral("AB"), QStringLiteral("Сдача")}, frprint::TextAlignRight, 2, 1, 7);

    QCOMPARE(block.text(), (QStringList {QStringLiteral("AB"), QStringLiteral("Сдача")}));
    QCOMPARE(block.alignment(), frprint::TextAlignRight);
    // Font and format hold one byte for each character, not for each UTF-8 byte: "Сдача" has 5
    // entries though it takes 10 bytes in UTF-8. Line spacing has one entry for each line.
    QCOMPARE(block.font(), (QList<QByteArray> {QByteArray(2, 2), QByteArray(5, 2)}));
    QCOMPARE(block.format(), (QList<QByteArray> {QByteArray(2, 1), QByteArray(5, 1)}));
    QCOMPARE(block.lineSpacing(), (QList<int> {7, 7}));
    QVERIFY(block.qrCode().isEmpty());
}

// A tag with a known caption gives a caption block and a code block, an unknown tag gives the code
// alone, and an empty value gives nothing even when the tag is known.
void TestPrintDocumentFormatter::barcode_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("captions");

    QTest::newRow("known tag") << 1008 << "+79001234567"
                               << QStringList {QStringLiteral("ПОКУПАТЕЛЬ")};
    QTest::newRow("unknown tag") << 9999 << "x" << QStringList();
    QTest::newRow("empty value") << 1008 << QString() << QStringList();
}

void TestPrintDocumentFormatter::barcode()
{
    QFETCH(int, tag);
    QFETCH(QString, value);
    QFETCH(QStringList, captions);

    const core::PrintDocumentFormatter formatter;
    const QList<frprint::DocumentBlock> blocks
            = formatter.addBarcode(PropertyTag(quint16(tag)), value);

    // The early return is needed because constFirst() and constLast() below may not be called on
    // an empty list.
    if (value.isEmpty()) {
        QVERIFY(blocks.isEmpty());
        return;
    }
    // In these rows a caption list is either empty or one line long, so the expected count is 2
    // blocks with a caption and 1 without. The code always comes last.
    QCOMPARE(blocks.size(), captions.size() + 1);
    if (!captions.isEmpty())
        QCOMPARE(blocks.constFirst().text(), captions);
    QCOMPARE(blocks.constLast().qrCode(), value);
    QCOMPARE(blocks.constLast().alignment(), frprint::TextAlignCenter);
}

QTEST_GUILESS_MAIN(TestPrintDocumentFormatter)
#include "tst_printdocumentformatter.moc"
