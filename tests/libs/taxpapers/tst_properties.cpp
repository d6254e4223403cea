/*
 * Checks how a property turns a value into bytes, text, a tag block and a map, and how it is read
 * back from them. The template loader makes an empty property for a tag, and the tag's template
 * decides which values and bytes that property accepts. Refusal shows as false from a setter or as
 * a null pointer from the loader's factory functions, so the tests check the result before using
 * it. Composite properties hold other properties as children and follow the same rules, with added
 * limits on which children fit and on the total size.
 */
#include "taxpapers/fiscaldocpropertycomposite.h"
#include "taxpapers/fiscaldocpropertymoney.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"

#include "support/jsontrip.h"

#include <QtTest>

using namespace fiscal;

// QtTest stores column values in its own table by meta type, so addColumn<PropertyTag>() does not
// compile without this. It has to stand at global scope, before the first use.
Q_DECLARE_METATYPE(fiscal::PropertyTag)

class TestProperties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void templatesForTheTagsInUse();
    void unknownTagHasNoTemplate();
    void typedValues_data();
    void typedValues();
    void refusedValues_data();
    void refusedValues();
    void refusedBytes_data();
    void refusedBytes();
    void flagsPrintTheirNames();
    void printText_data();
    void printText();
    void compositeNestsOnlyItsTags();
    void compositeOfTheLargestSize();
    void blocksSplit();
};

void TestProperties::templatesForTheTagsInUse()
{
    // Registration, the state view, the document header and the registered check.
    const QList<int> tags = {1001, 1002, 1009, 1013, 1017, 1018, 1021, 1036, 1037, 1040, 1041,
                             1046, 1048, 1056, 1057, 1060, 1062, 1077, 1101, 1108, 1109, 1110,
                             1117, 1126, 1187, 1189, 1193, 1203, 1207, 1221, 1059, 1012, 1020};
    FiscalDocPropertyTemplateLoader::init();
    const FiscalDocPropertyTemplateLoader loader;
    // The message carries the tag number, because a bare failure inside the loop would not tell
    // which tag has no template.
    for (int tag : tags) {
        const PFiscalDocProperty property = loader[PropertyTag(tag)];
        QVERIFY2(property, qPrintable(QString::number(tag)));
        QCOMPARE(int(property->tag()), tag);
        QVERIFY(!property->name().isEmpty());
        QVERIFY(!property->hasValue());
    }
    // Each lookup is a new property.
    QVERIFY(loader[PropertyTag::UserName] != loader[PropertyTag::UserName]);
}

// An unknown tag gives a null pointer, not an exception or an empty property. The same holds for a
// map whose tag is unknown or is text that does not convert to a number.
void TestProperties::unknownTagHasNoTemplate()
{
    QVERIFY(!FiscalDocPropertyTemplateLoader()[PropertyTag(9999)]);
    QVERIFY(!FiscalDocPropertyTemplateLoader::hasTemplate(PropertyTag(0)));
    QVERIFY(!FiscalDocPropertyTemplateLoader::fromMap(
            {{QStringLiteral("tag"), 9999}, {QStringLiteral("value"), QStringLiteral("x")}}));
    QVERIFY(!FiscalDocPropertyTemplateLoader::fromMap(
            {{QStringLiteral("tag"), QStringLiteral("not a number")}}));
}

void TestProperties::typedValues_data()
{
    // Each row gives a tag and the input for setValue(), then the three forms expected from it:
    // the stored value, the raw bytes and the printed text. The stored type can differ from the
    // input type, as when the text "1" becomes the unsigned number 1.
    QTest::addColumn<PropertyTag>("tag");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // CP866 takes one byte for each character, so these 11 characters make 11 bytes.
    QTest::newRow("text in CP866")
            << PropertyTag::UserName << QVariant(QStringLiteral("ООО Ромашка"))
            << QVariant(QStringLiteral("ООО Ромашка"))
            << QByteArray::fromHex("8e8e8e2090aeACA0E8AAA0") << "ООО Ромашка";
    // A number that went through JSON may arrive as a double. A whole one is accepted as text,
    // while refusedValues_data expects 1.5 to be refused.
    QTest::newRow("text from a JSON number")
            << PropertyTag::KktSerial << QVariant(123456789.0)
            << QVariant(QStringLiteral("123456789")) << QByteArray("123456789") << "123456789";
    // Empty text counts as a value: hasValue() must be true although there are no bytes.
    QTest::newRow("empty text") << PropertyTag::SenderEmail << QVariant(QStringLiteral(""))
                                << QVariant(QStringLiteral("")) << QByteArray() << "";
    // 0x30 is 0x10 + 0x20, so two names are printed, joined by a comma.
    QTest::newRow("byte flags") << PropertyTag::AgentFlags << QVariant(0x30u) << QVariant(0x30u)
                                << QByteArray("\x30", 1) << "ПОВЕРЕННЫЙ, КОМИССИОНЕР";
    // Here 3 selects one name from a list. Read as bits it would be 1 + 2 and print two names.
    QTest::newRow("enumerated byte")
            << PropertyTag::ReregistrationReason << QVariant(3) << QVariant(3u)
            << QByteArray("\x03", 1) << "СМЕНА РЕКВИЗИТОВ ПОЛЬЗОВАТЕЛЯ";
    QTest::newRow("number text") << PropertyTag::TaxSystems << QVariant(QStringLiteral("1"))
                                 << QVariant(1u) << QByteArray("\x01", 1) << "ОСН";
    // Numbers go low byte first: 258 is 0x0102, written as 02 01 00 00 over the full four bytes.
    QTest::newRow("four bytes") << PropertyTag::DocNumber << QVariant(258) << QVariant(258u)
                                << QByteArray::fromHex("02010000") << "258";
    QTest::newRow("flag") << PropertyTag::BsoMode << QVariant(true) << QVariant(true)
                          << QByteArray("\x01", 1) << "ДА";
    // The explicit length is needed, since a QByteArray made from "\x00" alone would stop at the
    // zero and be empty.
    QTest::newRow("flag from a number") << PropertyTag::Lottery << QVariant(0) << QVariant(false)
                                        << QByteArray("\x00", 1) << "НЕТ";
    // Money is a count of kopecks in as few bytes as it needs, low byte first: 12345 is 0x3039, so
    // 39 30.
    QTest::newRow("money in kopecks")
            << PropertyTag::Total << QVariant(12345) << QVariant(qlonglong(12345))
            << QByteArray::fromHex("3930") << "123.45";
    // The map means value divided by scale: 15 / 10 = 1.5 roubles, which is stored as 150 kopecks,
    // or 0x96.
    QTest::newRow("money from a fixed-point map")
            << PropertyTag::Cash
            << QVariant(QVariantMap {{QStringLiteral("scale"), 10}, {QStringLiteral("value"), 15}})
            << QVariant(qlonglong(150)) << QByteArray::fromHex("96") << "1.50";
    // Zero still takes one byte. Money of no bytes is refused in refusedBytes_data.
    QTest::newRow("zero money") << PropertyTag::Electronic << QVariant(0) << QVariant(qlonglong(0))
                                << QByteArray("\x00", 1) << "0.00";
    // The first byte is the number of decimal places and the rest is the number without its point:
    // 1.5 becomes 01 and 15, which is 0f. A whole 2 becomes 00 02.
    QTest::newRow("quantity") << PropertyTag::Quantity << QVariant(QStringLiteral("1.5"))
                              << QVariant(QStringLiteral("1.5")) << QByteArray::fromHex("010f")
                              << "1.5";
    QTest::newRow("whole quantity")
            << PropertyTag::Quantity << QVariant(2) << QVariant(QStringLiteral("2"))
            << QByteArray::fromHex("0002") << "2";
    // The clock time is encoded as if it were UTC: 0x5e0d5da5 is 1577934245 seconds since 1970, so
    // the bytes do not depend on the time zone of the machine. The text drops the seconds, the
    // bytes keep them.
    QTest::newRow("date and time")
            << PropertyTag::DateTime << QVariant(QStringLiteral("2020-01-02T03:04:05"))
            << QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)))
            << QByteArray::fromHex("a55d0d5e") << "02.01.2020 03:04";
    // Hex digits are read in either case and printed in upper case.
    QTest::newRow("bytes") << PropertyTag::ItemCode << QVariant(QStringLiteral("0a0B"))
                           << QVariant(QByteArray("\x0a\x0b")) << QByteArray("\x0a\x0b") << "0A0B";
}

void TestProperties::typedValues()
{
    QFETCH(PropertyTag, tag);
    QFETCH(QVariant, input);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const PFiscalDocProperty property = FiscalDocPropertyTemplateLoader()[tag];
    QVERIFY(property);
    QVERIFY(property->setValue(input));
    QVERIFY(property->hasValue());
    QCOMPARE(property->value(), value);
    QCOMPARE(property->valueBytes().toHex(), bytes.toHex());
    QCOMPARE(property->valueText(), text);

    // Back from its tag block, and from its map after a trip through JSON.
    const PFiscalDocProperty fromBlock = FiscalDocPropertyTemplateLoader::fromTlv(property->tlv());
    QVERIFY(fromBlock);
    QCOMPARE(fromBlock->value(), value);
    // JSON has no byte array or date type, so toMap() must write such values in a form that
    // setValue() can read again.
    const PFiscalDocProperty fromMap
            = FiscalDocPropertyTemplateLoader::fromMap(throughJson(property->toMap()));
    QVERIFY(fromMap);
    QVERIFY(*fromMap == *property);
    // Both sides are dereferenced to compare contents. Comparing the pointers would compare
    // addresses, and a clone is a separate object.
    QVERIFY(*property->clone() == *property);
}

void TestProperties::refusedValues_data()
{
    QTest::addColumn<PropertyTag>("tag");
    QTest::addColumn<QVariant>("input");

    // The limit is 12 characters; refusedBytes_data has 12 bytes accepted and 13 refused.
    QTest::newRow("INN of 13 characters")
            << PropertyTag::UserInn << QVariant(QStringLiteral("1234567890123"));
    QTest::newRow("text from a fraction") << PropertyTag::KktSerial << QVariant(1.5);
    QTest::newRow("text that is a map") << PropertyTag::UserName << QVariant(QVariantMap());
    QTest::newRow("byte of 256") << PropertyTag::AgentFlags << QVariant(256);
    QTest::newRow("negative byte") << PropertyTag::TaxSystems << QVariant(-1);
    QTest::newRow("fractional number") << PropertyTag::DocNumber << QVariant(1.5);
    QTest::newRow("flag of 2") << PropertyTag::AutomaticMode << QVariant(2);
    QTest::newRow("flag text") << PropertyTag::AutomaticMode << QVariant(QStringLiteral("yes"));
    QTest::newRow("negative money") << PropertyTag::Total << QVariant(-1);
    // Six bytes hold at most 2^48 - 1, so 2^48 is the first sum that does not fit. The cast comes
    // before the shift because shifting a 32-bit int by 48 is undefined.
    QTest::newRow("money beyond six bytes") << PropertyTag::Total << QVariant(qlonglong(1) << 48);
    QTest::newRow("quantity text") << PropertyTag::Quantity << QVariant(QStringLiteral("many"));
    QTest::newRow("negative quantity") << PropertyTag::Quantity << QVariant(QStringLiteral("-1"));
    QTest::newRow("date text") << PropertyTag::DateTime << QVariant(QStringLiteral("yesterday"));
    // Time is counted in seconds from 1970, and this date would need a negative count.
    QTest::newRow("date before 1970")
            << PropertyTag::DateTime << QVariant(QStringLiteral("1969-12-31T00:00:00"));
    QTest::newRow("odd hex") << PropertyTag::ItemCode << QVariant(QStringLiteral("abc"));
    QTest::newRow("33 bytes") << PropertyTag::ItemCode << QVariant(QByteArray(33, 'x'));
    // Unlike empty text, a composite without children is not a value.
    QTest::newRow("empty composite") << PropertyTag::ExtraUserProperty << QVariant(QVariantList());
    QTest::newRow("foreign tag in composite")
            << PropertyTag::ExtraUserProperty
            << QVariant(
                       QVariantList {QVariantMap {{QStringLiteral("tag"), 1048},
                                                  {QStringLiteral("value"), QStringLiteral("x")}}});
}

// A refused value leaves a fresh property empty, and create() reports the same refusal as a null
// pointer, so its result needs a check before use.
void TestProperties::refusedValues()
{
    QFETCH(PropertyTag, tag);
    QFETCH(QVariant, input);

    const PFiscalDocProperty empty = FiscalDocPropertyTemplateLoader()[tag];
    QVERIFY(!empty->setValue(input));
    QVERIFY(!empty->hasValue());
    QVERIFY(!FiscalDocPropertyTemplateLoader::create(tag, input));
}

// Each row pairs bytes the tag accepts with bytes it refuses, so the test can also show that a
// refusal does not disturb a value already set.
void TestProperties::refusedBytes_data()
{
    QTest::addColumn<PropertyTag>("tag");
    QTest::addColumn<QByteArray>("good");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("byte tag of two bytes")
            << PropertyTag::AgentFlags << QByteArray("\x01", 1) << QByteArray("\x01\x00", 2);
    QTest::newRow("byte tag of none")
            << PropertyTag::AgentFlags << QByteArray("\x01", 1) << QByteArray();
    // Fixed-size numbers need their exact length; a short one is not padded with zeros.
    QTest::newRow("four-byte tag of three")
            << PropertyTag::DocNumber << QByteArray("\x01\x02\x03\x04")
            << QByteArray("\x01\x02\x03");
    QTest::newRow("flag of 2") << PropertyTag::BsoMode << QByteArray("\x01", 1)
                               << QByteArray("\x02", 1);
    QTest::newRow("money of seven bytes")
            << PropertyTag::Total << QByteArray("\x01", 1) << QByteArray(7, '\x01');
    QTest::newRow("money of no bytes")
            << PropertyTag::Total << QByteArray("\x01", 1) << QByteArray();
    QTest::newRow("date of five bytes")
            << PropertyTag::DateTime << QByteArray(4, '\x01') << QByteArray(5, '\x01');
    // The refused byte announces one decimal place but no number follows. The accepted pair means
    // no decimal places and the number 1.
    QTest::newRow("quantity without digits")
            << PropertyTag::Quantity << QByteArray("\x00\x01", 2) << QByteArray("\x01", 1);
    QTest::newRow("INN of 13 bytes")
            << PropertyTag::UserInn << QByteArray(12, '1') << QByteArray(13, '1');
    // A nested block starts with a two-byte tag and a two-byte length, both low byte first. The
    // first block says length 1 and has one byte; the second says length 5 but has one byte left.
    QTest::newRow("composite with a cut block") << PropertyTag::ExtraUserProperty
                                                << QByteArray::fromHex("3d040100"
                                                                       "61")
                                                << QByteArray::fromHex("3d04050061");
}

void TestProperties::refusedBytes()
{
    QFETCH(PropertyTag, tag);
    QFETCH(QByteArray, good);
    QFETCH(QByteArray, bytes);

    const PFiscalDocProperty property = FiscalDocPropertyTemplateLoader()[tag];
    // The refusal is tried on an empty property first, because after a good value hasValue() would
    // be true either way.
    QVERIFY(!property->setValueBytes(bytes));
    QVERIFY(!property->hasValue());

    // A refused value leaves the earlier one.
    QVERIFY(property->setValueBytes(good));
    QVERIFY(!property->setValueBytes(bytes));
    QCOMPARE(property->valueBytes().toHex(), good.toHex());
}

void TestProperties::flagsPrintTheirNames()
{
    // The state view lists these names for the registration flags.
    const QList<PropertyTag> flags = {PropertyTag::AutomaticMode, PropertyTag::BsoMode,
                                      PropertyTag::ExciseGoods,   PropertyTag::PrinterInAutomat,
                                      PropertyTag::Gambling,      PropertyTag::InternetOnly,
                                      PropertyTag::Lottery,       PropertyTag::AutonomousMode,
                                      PropertyTag::Services,      PropertyTag::Encryption};
    // Equal names collapse in the set, so its size matches the list only if no two flags share a
    // name.
    QSet<QString> names;
    for (PropertyTag tag : flags)
        names << FiscalDocPropertyTemplateLoader()[tag]->name();
    QCOMPARE(names.size(), flags.size());

    // All eight bits are set but six names are printed: bits without a name are skipped in the
    // text and do not make the value invalid.
    const PFiscalDocProperty taxes
            = FiscalDocPropertyTemplateLoader::create(PropertyTag::TaxSystems, 0xFFu);
    QCOMPARE(taxes->valueText(),
             QStringLiteral("ОСН, УСН ДОХОД, УСН ДОХОД-РАСХОД, ЕНВД, ЕСХН, ПСН"));
    const PFiscalDocProperty none
            = FiscalDocPropertyTemplateLoader::create(PropertyTag::AgentFlags, 0);
    QCOMPARE(none->valueText(), QString());
}

void TestProperties::printText_data()
{
    QTest::addColumn<PropertyTag>("tag");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");

    // Width counts characters, not UTF-8 bytes: 6 for the label, 6 spaces and 4 for the value make
    // 16.
    QTest::newRow("label and value on a line")
            << PropertyTag::KktSerial << QVariant(QStringLiteral("0012")) << 16
            << "ЗН ККТ      0012";
    QTest::newRow("exactly full") << PropertyTag::KktSerial << QVariant(QStringLiteral("0000012"))
                                  << 14 << "ЗН ККТ 0000012";
    // Label, one space and value need 6 + 1 + 8 = 15 characters, one too many for 14. The value
    // moves to its own line and is aligned right with 6 spaces.
    QTest::newRow("value on the next line")
            << PropertyTag::KktSerial << QVariant(QStringLiteral("00000123")) << 14
            << "ЗН ККТ\n      00000123";
    // Width 0 means no limit and no padding, so one space separates label and value.
    QTest::newRow("no width") << PropertyTag::UserInn << QVariant(QStringLiteral("7707083893")) << 0
                              << "ИНН 7707083893";
    QTest::newRow("value only") << PropertyTag::UserName << QVariant(QStringLiteral("Shop")) << 40
                                << "Shop";
}

void TestProperties::printText()
{
    QFETCH(PropertyTag, tag);
    QFETCH(QVariant, value);
    QFETCH(int, width);
    QFETCH(QString, text);

    const PFiscalDocProperty property = FiscalDocPropertyTemplateLoader::create(tag, value);
    QCOMPARE(property->printText(width), text);
}

void TestProperties::compositeNestsOnlyItsTags()
{
    const PFiscalDocProperty basis
            = FiscalDocPropertyTemplateLoader()[PropertyTag::CorrectionBasis];
    // The cast is unchecked and relies on this tag having a composite template. The raw pointer
    // does not own the object, so basis must outlive it.
    auto *composite = static_cast<FiscalDocPropertyComposite *>(basis.data());
    QVERIFY(composite->addChild(FiscalDocPropertyTemplateLoader::create(
            PropertyTag::CorrectionBasisName, QStringLiteral("order"))));
    QVERIFY(composite->addChild(FiscalDocPropertyTemplateLoader::create(
            PropertyTag::CorrectionBasisNumber, QStringLiteral("12"))));
    QVERIFY(!composite->addChild(
            FiscalDocPropertyTemplateLoader::create(PropertyTag::UserName, QStringLiteral("x"))));
    // The tag is allowed here, but the property has no value yet. A child must be filled before it
    // is added.
    QVERIFY(!composite->addChild(
            FiscalDocPropertyTemplateLoader()[PropertyTag::CorrectionBasisName]));
    QCOMPARE(composite->children().size(), 2);

    // Nested blocks carry no prefix: tag 1177, length 5, "order"; tag 1179, length 2, "12".
    QCOMPARE(basis->valueBytes().toHex(), QByteArray("990405006f72646572") + "9b0402003132");
    const PFiscalDocProperty back = FiscalDocPropertyTemplateLoader::fromTlv(basis->tlv());
    QVERIFY(back);
    QVERIFY(*back == *basis);
    QCOMPARE(basis->printText(0), QStringLiteral("ОСНОВАНИЕ order\nНОМЕР 12"));
    const PFiscalDocProperty fromMap
            = FiscalDocPropertyTemplateLoader::fromMap(throughJson(basis->toMap()));
    QVERIFY(fromMap && *fromMap == *basis);
    QCOMPARE(static_cast<FiscalDocPropertyComposite *>(fromMap.data())
                     ->child(PropertyTag::CorrectionBasisNumber)
                     ->value()
                     .toString(),
             QStringLiteral("12"));
}

// A block's length field has two bytes, so a value can have at most 65535 bytes, and 13107 * 5 is
// exactly that. The header 2304ffff is tag 1059 with this length.
void TestProperties::compositeOfTheLargestSize()
{
    // Tag 1212, length 1, value 1, five bytes: 13107 of them fill the largest value a tag
    // block can carry.
    const QByteArray child = QByteArray::fromHex("bc04010001");
    const QByteArray value = child.repeated(13107);
    const PFiscalDocProperty item
            = FiscalDocPropertyTemplateLoader::fromTlv(QByteArray::fromHex("2304ffff") + value);
    QVERIFY(item);
    auto *composite = static_cast<FiscalDocPropertyComposite *>(item.data());
    QCOMPARE(composite->children().size(), 13107);
    QCOMPARE(item->valueBytes(), value);
    // Even the smallest further block needs four bytes for its header, so nothing more fits. The
    // refused child must leave the list unchanged.
    QVERIFY(!composite->addChild(
            FiscalDocPropertyTemplateLoader::create(PropertyTag::ItemSubject, 1)));
    QCOMPARE(composite->children().size(), 13107);
}

void TestProperties::blocksSplit()
{
    bool ok = false;
    // Two blocks in a row, of 5 and 6 bytes: a header of four bytes each, then one and two bytes
    // of value.
    const QByteArray two = QByteArray::fromHex("1f04010001")
                           + QByteArray::fromHex("2604020041"
                                                 "42");
    QCOMPARE(FiscalDocPropertyTemplateLoader::splitBlocks(two, &ok).size(), 2);
    QVERIFY(ok);
    // The byte left over after the second block is too short for a header, so the whole input is
    // reported as bad through ok.
    FiscalDocPropertyTemplateLoader::splitBlocks(two + QByteArray("\x01", 1), &ok);
    QVERIFY(!ok);
    // Eight bytes hold the first block and three bytes of the second, which ends inside its
    // header.
    FiscalDocPropertyTemplateLoader::splitBlocks(two.left(8), &ok);
    QVERIFY(!ok);
    // A block whose length does not match its size is no property.
    QVERIFY(!FiscalDocPropertyTemplateLoader::fromTlv(QByteArray::fromHex("1f0402000101")));
    // Two bytes give a tag number but no length, so there is no block to read.
    QVERIFY(!FiscalDocPropertyTemplateLoader::fromTlv(QByteArray::fromHex("1f04")));
}

QTEST_GUILESS_MAIN(TestProperties)
#include "tst_properties.moc"
