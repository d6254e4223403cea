// The payment-provider catalogue: the file delivered with the configurator, the loader with
// broken files, the lookup by id, and the rules of its records.

#include "widgets/cash/providercatalogue.h"
#include "widgets/cash/providercoderange.h"

#include "support/logcapture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The catalogue tests count captured log lines holding this text: none for a readable file, one
// for a broken one. If the loader's wording changes, this must change with it, or the counts no
// longer mean anything.
const QString LogMark = QStringLiteral("PROVIDER CATALOGUE");

// Builds a record for the fillValuesFrom rows. The pattern counts on the receiving side; sources
// pass an empty one, as their value is checked against the receiver's pattern. Barcode positions
// are left at their defaults.
ProviderParameter parameter(const QString &name, const QString &regexp, const QString &value,
                            int flags = 0)
{
    ProviderParameter p;
    p.setName(name);
    p.setRegexp(regexp);
    p.setValue(value);
    p.setFlags(flags);
    return p;
}

// A record with nothing but barcode positions set, as barcodeFits looks at no names or values in
// its rows.
ProviderParameter range(int start, int finish)
{
    ProviderParameter p;
    p.setBarcodeStart(start);
    p.setBarcodeFinish(finish);
    return p;
}

// Keeps order, duplicates and empty names, so comparing the result with a list checks the sequence
// as well as the content.
QStringList namesOf(const QList<ProviderParameter> &parameters)
{
    QStringList names;
    for (const ProviderParameter &p : parameters)
        names.append(p.name());
    return names;
}

// Lets a row write its expected texts as plain literals. They are read as UTF-8, and "" gives an
// empty entry that still takes its place in the list.
QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

QList<qint64> idsOf(const QList<ProviderInfo> &providers)
{
    QList<qint64> ids;
    for (const ProviderInfo &provider : providers)
        ids.append(provider.id());
    return ids;
}

} // namespace

// Qt Test stores the columns as QVariant, so QList<ProviderParameter> needs its element type known
// to the meta-type system. The macro has to stand at global scope, before the first addColumn or
// QFETCH that uses the type.
Q_DECLARE_METATYPE(ProviderParameter)

class TestProviderCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the others. A slot ending in _data fills the table for
    // the test of the same name, which then runs once for each row.
    void initTestCase();

    void deliveredCatalogue();
    void brokenFileGivesEmptyCatalogueAndOneLogLine_data();
    void brokenFileGivesEmptyCatalogueAndOneLogLine();
    void entriesAreReadAsTheyStand_data();
    void entriesAreReadAsTheyStand();
    void findProviderTakesTheFirstOfAnId_data();
    void findProviderTakesTheFirstOfAnId();

    void effectiveIdAndGroup_data();
    void effectiveIdAndGroup();
    void barcodeFits_data();
    void barcodeFits();
    void fillValuesFrom_data();
    void fillValuesFrom();
    void fillValuesFromTakesTheFirstSourceOfAName();
    void checkedValue_data();
    void checkedValue();
    void barcodePositionFromVariant_data();
    void barcodePositionFromVariant();
    void optional_data();
    void optional();
    void mapForms();
    void equalityLeavesOutWorkingFields();
    void codeRange_data();
    void codeRange();

private:
    // Returns the path of a fresh file holding exactly these bytes, which need not be valid JSON.
    QString writeCatalogue(const QByteArray &text);

    // Shared by the tests of this class and deleted, with the files in it, when the test object
    // goes.
    QTemporaryDir m_dir;
    // Number given to the last file written. It is never reset, so no row can read or overwrite
    // the catalogue of an earlier one.
    int m_files = 0;
};

void TestProviderCatalogue::initTestCase()
{
    // Qt needs this call when resources are linked in from a static library, where nothing else
    // would register them. It comes before any test loads a catalogue.
    Q_INIT_RESOURCE(ventrix);
    // A failure here makes Qt Test skip the tests, so none of them writes to a directory that
    // could not be made.
    QVERIFY(m_dir.isValid());
}

QString TestProviderCatalogue::writeCatalogue(const QByteArray &text)
{
    // The counter goes up before use, so the first file is providers1.json.
    const QString path = m_dir.filePath(QStringLiteral("providers%1.json").arg(++m_files));
    QFile file(path);
    // QVERIFY cannot be used here: on failure it returns without a value, and this function has to
    // return a path. qFatal ends the run instead. Empty text passes, since zero bytes written
    // equals its size.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    // The QFile is destroyed on return, which flushes and closes it, so the caller can load the
    // path at once.
    return path;
}

// Pins the content of the delivered file: its ids, groups, parameter count and patterns. A
// provider or parameter added there needs the numbers and the typed values below brought into
// line.
void TestProviderCatalogue::deliveredCatalogue()
{
    LogCapture log;
    const QList<ProviderInfo> providers = loadProviders();
    QCOMPARE(log.count(LogMark), 0);
    // Compares the order too. The checks further down pick providers by index and rely on it.
    QCOMPARE(idsOf(providers), (QList<qint64> {1001, 2002, 3003, 4004}));

    QSet<qint64> groups;
    int parameters = 0;
    int masks = 0;
    for (const ProviderInfo &provider : providers) {
        QVERIFY(!provider.name().isEmpty());
        QVERIFY(!provider.groupName().isEmpty());
        groups.insert(provider.groupId());
        QVERIFY(provider.parameters().size() >= 1 && provider.parameters().size() <= 3);
        for (const ProviderParameter &p : provider.parameters()) {
            ++parameters;
            QVERIFY2(!p.name().isEmpty() && !p.label().isEmpty() && !p.checkLabel().isEmpty()
                             && !p.regexp().isEmpty(),
                     qPrintable(p.name()));
            // Masks are counted, not demanded, because a parameter may do without one.
            masks += p.mask().isEmpty() ? 0 : 1;
            // What the loader leaves alone, whatever the file carries.
            QCOMPARE(p.flags(), 0);
            QCOMPARE(p.pos(), -1);
            QVERIFY(p.value().isEmpty());
            QVERIFY(p.items().isEmpty());
        }
    }
    // Four groups for four providers: no two of them share a group.
    QCOMPARE(groups.size(), 4);
    QCOMPARE(parameters, 7);
    // Integer division: 7 / 2 is 3, so at least four of the seven parameters must carry a mask.
    QVERIFY(masks > parameters / 2);

    QVERIFY(providers.at(0).isCellular());
    QCOMPARE(providers.at(0).groupName(), QStringLiteral("услуг мобильной связи"));
    QVERIFY(!providers.at(1).isCellular());
    // The array's order counts, not the "pos" the file gives.
    QCOMPARE(namesOf(providers.at(2).parameters()),
             (QStringList {QStringLiteral("order"), QStringLiteral("phone")}));
    // Each pattern accepts a value a user would type for it.
    const QStringList typed = {QStringLiteral("9161234567"), QStringLiteral("12345678"),
                               QStringLiteral("01.02.1990"), QStringLiteral("Иванов"),
                               QStringLiteral("МД-123456"),  QStringLiteral("9161234567"),
                               QStringLiteral("12345678")};
    // Runs through the parameters of all providers as one sequence, matching the order of the
    // typed values. The earlier check for seven parameters keeps the index inside that list of
    // seven.
    int i = 0;
    for (const ProviderInfo &provider : providers) {
        for (const ProviderParameter &p : provider.parameters()) {
            QVERIFY2(matchesWhole(p.regexp(), typed.at(i)), qPrintable(p.name()));
            ++i;
        }
    }
}

// The flag tells a file that does not exist from one that exists and is empty, as both rows have
// no text.
void TestProviderCatalogue::brokenFileGivesEmptyCatalogueAndOneLogLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("missing");
    QTest::newRow("missing file") << QByteArray() << true;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("providers: none") << false;
    // The text stops inside a string, so a complete id stands before the break. It must not be
    // salvaged.
    QTest::newRow("cut short") << QByteArray(R"([{"id": 1001, "name": "Связь)") << false;
    // Well-formed JSON, but the root has to be an array. A single provider object is not taken as
    // a list of one.
    QTest::newRow("object at the top") << QByteArray(R"({"id": 1001, "name": "x"})") << false;
    QTest::newRow("text at the top") << QByteArray(R"("providers")") << false;
    // The length is passed because the text starts with a zero byte. Without it QByteArray would
    // stop there, and the row would repeat the empty file.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[", 4) << false;
}

void TestProviderCatalogue::brokenFileGivesEmptyCatalogueAndOneLogLine()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, missing);
    // writeCatalogue names its files providersN.json, so none.json is never created.
    const QString path
            = missing ? m_dir.filePath(QStringLiteral("none.json")) : writeCatalogue(text);

    LogCapture log;
    QVERIFY(loadProviders(path).isEmpty());
    // Counted before findProvider gets the same path, so that anything logged by that call stays
    // out of the number.
    QCOMPARE(log.count(LogMark), 1);
    QVERIFY(log.messages().constLast().contains(path));

    // 1001 appears in two of the broken texts, yet the lookup must give the same empty record,
    // with id -1, as for an unknown id.
    const ProviderInfo none = findProvider(1001, path);
    QCOMPARE(none.id(), qint64(-1));
    QVERIFY(none.parameters().isEmpty());
}

// Each entry is loaded as the single element of an array. The rows fix what a missing or mistyped
// field turns into, and that a log line is written for an entry that is no object but not for a
// bad field.
void TestProviderCatalogue::entriesAreReadAsTheyStand_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("groupId");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("logLines");

    // The parameters keep the order of the array, phone before account, although their "pos"
    // values say the reverse.
    QTest::newRow("everything") << QByteArray(R"({"id": 7, "name": "A", "groupId": 12,
            "groupName": "связи", "legalName": "ООО А", "blocked": true,
            "parameters": [{"name": "phone", "pos": 2}, {"name": "account", "pos": 1}]})")
                                << qint64(7) << "A" << qint64(12) << "связи"
                                << strings({"phone", "account"}) << 0;
    // A missing id gives -1, while the next row's id of the wrong type gives 0. findProvider can
    // therefore find the two kinds apart.
    QTest::newRow("no id") << QByteArray(R"({"name": "B"})") << qint64(-1) << "B" << qint64(0) << ""
                           << QStringList() << 0;
    QTest::newRow("id not a number") << QByteArray(R"({"id": "seven", "name": "C"})") << qint64(0)
                                     << "C" << qint64(0) << "" << QStringList() << 0;
    // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so reading the id
    // through an int would lose it.
    QTest::newRow("id beyond 32 bits") << QByteArray(R"({"id": 5000000000})") << qint64(5000000000)
                                       << "" << qint64(0) << "" << QStringList() << 0;
    // The group is taken when both its id and its name are there. With one of them missing, as
    // here and in the next row, the id stays 0 and the name empty.
    QTest::newRow("group id without name") << QByteArray(R"({"id": 3, "groupId": 12})") << qint64(3)
                                           << "" << qint64(0) << "" << QStringList() << 0;
    QTest::newRow("group name without id")
            << QByteArray(R"({"id": 3, "groupName": "связи"})") << qint64(3) << "" << qint64(0)
            << "" << QStringList() << 0;
    // The sign of a group id is not checked: -5 is kept as it stands. The id of -1 comes from the
    // missing "id".
    QTest::newRow("negative group id")
            << QByteArray(R"({"groupId": -5, "groupName": "g"})") << qint64(-1) << "" << qint64(-5)
            << "g" << QStringList() << 0;
    // The 42 is not dropped but becomes a parameter with an empty name, so those after it keep
    // their index.
    QTest::newRow("parameter that is no object")
            << QByteArray(R"({"id": 4, "parameters": [42, {"name": "phone"}]})") << qint64(4) << ""
            << qint64(0) << "" << strings({"", "phone"}) << 0;
    // Even this entry yields a provider, with default fields, so the list still has one element.
    // It is the one row that expects a log line.
    QTest::newRow("entry that is no object") << QByteArray(R"("provider")") << qint64(-1) << ""
                                             << qint64(0) << "" << QStringList() << 1;
}

void TestProviderCatalogue::entriesAreReadAsTheyStand()
{
    QFETCH(QByteArray, entry);
    QFETCH(qint64, id);
    QFETCH(QString, name);
    QFETCH(qint64, groupId);
    QFETCH(QString, groupName);
    QFETCH(QStringList, parameters);
    QFETCH(int, logLines);

    LogCapture log;
    const QList<ProviderInfo> providers = loadProviders(writeCatalogue('[' + entry + ']'));
    QCOMPARE(log.count(LogMark), logLines);
    // Nothing is filtered out.
    QCOMPARE(providers.size(), 1);
    const ProviderInfo &provider = providers.first();
    QCOMPARE(provider.id(), id);
    QCOMPARE(provider.name(), name);
    QCOMPARE(provider.groupId(), groupId);
    QCOMPARE(provider.groupName(), groupName);
    QCOMPARE(namesOf(provider.parameters()), parameters);
    // 12 is the group id that makes a provider cellular. In the row with a group id but no name
    // the file says 12 too, but the group is not taken, so the provider is not cellular.
    QCOMPARE(provider.isCellular(), groupId == 12);
}

void TestProviderCatalogue::findProviderTakesTheFirstOfAnId_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("first of two") << qint64(5) << "first five";
    QTest::newRow("only one") << qint64(6) << "six";
    // A failed lookup also returns id -1, so the name "no id" is what shows that an entry was
    // really found.
    QTest::newRow("-1 is an entry without id") << qint64(-1) << "no id";
    QTest::newRow("unknown") << qint64(99) << "";
    QTest::newRow("0 is an id that is no number") << qint64(0) << "text id";
}

void TestProviderCatalogue::findProviderTakesTheFirstOfAnId()
{
    QFETCH(qint64, id);
    QFETCH(QString, name);
    const QString path = writeCatalogue(R"([
        {"id": 6, "name": "six"},
        {"id": 5, "name": "first five", "parameters": [{"name": "phone"}]},
        {"name": "no id"},
        {"id": 5, "name": "second five"},
        {"id": "x", "name": "text id"}])");

    const ProviderInfo found = findProvider(id, path);
    QCOMPARE(found.name(), name);
    // An empty expected name marks the unknown id: 99 is searched for and -1 comes back.
    QCOMPARE(found.id(), name.isEmpty() ? qint64(-1) : id);
    // Both entries with id 5 stay in the loaded list. The first one wins in the lookup, not
    // through the loader removing the second.
    QCOMPARE(loadProviders(path).size(), 5);
}

// A preferred id of 0 or -1 counts as not set, and the provider's own id 10 stays in force; 20
// replaces it.
void TestProviderCatalogue::effectiveIdAndGroup_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<qint64>("preferredId");
    QTest::addColumn<qint64>("effectiveId");
    QTest::newRow("no preferred id") << qint64(10) << qint64(-1) << qint64(10);
    QTest::newRow("preferred id 0") << qint64(10) << qint64(0) << qint64(10);
    QTest::newRow("preferred id") << qint64(10) << qint64(20) << qint64(20);
}

void TestProviderCatalogue::effectiveIdAndGroup()
{
    QFETCH(qint64, id);
    QFETCH(qint64, preferredId);
    QFETCH(qint64, effectiveId);
    ProviderInfo provider;
    provider.setId(id);
    provider.setPreferredId(preferredId);
    QCOMPARE(provider.effectiveId(), effectiveId);
}

// A range is skipped when its start is negative or its finish is not above its start. Of the
// ranges left there must be at least one, and each has to end inside the barcode.
void TestProviderCatalogue::barcodeFits_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QList<ProviderParameter>>("parameters");
    QTest::addColumn<bool>("fits");

    // Ten characters, positions 0 to 9. A finish of 9 fits and a finish of 10 does not, as the
    // next two rows show.
    const QString ten = QStringLiteral("0123456789");
    QTest::newRow("inside") << ten << QList<ProviderParameter> {range(0, 9)} << true;
    QTest::newRow("last position is the length")
            << ten << QList<ProviderParameter> {range(0, 10)} << false;
    // The range 0 to 3 would fit by itself, but 12 lies past position 9 and decides the answer for
    // the whole provider.
    QTest::newRow("one range too long spoils the others")
            << ten << QList<ProviderParameter> {range(0, 3), range(4, 12)} << false;
    // The first range has a negative start and the second is empty, so 2 to 4 alone is judged.
    QTest::newRow("skipped ranges beside one that fits")
            << ten << QList<ProviderParameter> {range(-1, 5), range(5, 5), range(2, 4)} << true;
    // Skipped ranges do not count as fitting: with nothing left to judge, the answer is false.
    QTest::newRow("every range skipped")
            << ten << QList<ProviderParameter> {range(-1, 3), range(4, 4), range(6, 2)} << false;
    QTest::newRow("no barcode") << QString() << QList<ProviderParameter> {range(0, 3)} << false;
    QTest::newRow("no parameters") << ten << QList<ProviderParameter>() << false;
}

void TestProviderCatalogue::barcodeFits()
{
    QFETCH(QString, barcode);
    QFETCH(QList<ProviderParameter>, parameters);
    QFETCH(bool, fits);
    ProviderInfo provider;
    provider.setBarcode(barcode);
    provider.setParameters(parameters);
    QCOMPARE(provider.barcodeFits(), fits);
}

// A value is taken from the source parameter of the same name if the receiver's whole pattern
// matches it. The result tells whether every parameter that is not optional ends up with a value,
// wherever that value came from.
void TestProviderCatalogue::fillValuesFrom_data()
{
    QTest::addColumn<QList<ProviderParameter>>("own");
    QTest::addColumn<QList<ProviderParameter>>("source");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("complete");

    const QString digits = QStringLiteral("\\d{10}");
    const QString phone = QStringLiteral("phone");
    const QString account = QStringLiteral("account");
    QTest::newRow("matching value taken")
            << QList<ProviderParameter> {parameter(phone, digits, QString())}
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("9161234567"))}
            << strings({"9161234567"}) << true;
    // Eleven digits against a pattern of ten: a partial match is refused. The old value stays, and
    // because it is not empty the result is still true.
    QTest::newRow("pattern matches a prefix only")
            << QList<ProviderParameter> {parameter(phone, digits, QStringLiteral("old"))}
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("91612345678"))}
            << strings({"old"}) << true;
    QTest::newRow("matching is case-sensitive")
            << QList<ProviderParameter> {parameter(phone, QStringLiteral("[a-z]+"), QString())}
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("ABC"))}
            << strings({""}) << false;
    // An empty pattern matches the empty text. So "x" is refused and "kept" stays, but the empty
    // account value is accepted, wipes out "replaced" and makes the result false.
    QTest::newRow("empty pattern takes only an empty value")
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("kept")),
                                         parameter(account, QString(), QStringLiteral("replaced"))}
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("x")),
                                         parameter(account, QString(), QString())}
            << strings({"kept", ""}) << false;
    // The bracket is never closed, so the pattern cannot be compiled. It counts as no match, with
    // no fallback to comparing the texts.
    QTest::newRow("invalid pattern takes nothing")
            << QList<ProviderParameter> {parameter(phone, QStringLiteral("(\\d+"), QString())}
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("(12"))}
            << strings({""}) << false;
    QTest::newRow("no counterpart keeps its value")
            << QList<ProviderParameter> {parameter(account, digits, QStringLiteral("1234567890"))}
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("9161234567"))}
            << strings({"1234567890"}) << true;
    // The account has no counterpart and stays empty, which settles the result as false. The phone
    // after it must be filled all the same.
    QTest::newRow("an empty one spoils the result but the walk goes on")
            << QList<ProviderParameter> {parameter(account, digits, QString()),
                                         parameter(phone, digits, QString())}
            << QList<ProviderParameter> {parameter(phone, QString(), QStringLiteral("9161234567"))}
            << strings({"", "9161234567"}) << false;
    QTest::newRow("optional may stay empty") << QList<ProviderParameter> {parameter(
            account, digits, QString(), ProviderParameter::OptionalFlag)}
                                             << QList<ProviderParameter>() << strings({""}) << true;
    // Nothing is left empty, so an empty list counts as complete.
    QTest::newRow("no parameters")
            << QList<ProviderParameter>() << QList<ProviderParameter>() << QStringList() << true;
}

void TestProviderCatalogue::fillValuesFrom()
{
    QFETCH(QList<ProviderParameter>, own);
    QFETCH(QList<ProviderParameter>, source);
    QFETCH(QStringList, values);
    QFETCH(bool, complete);
    ProviderInfo target;
    target.setParameters(own);
    ProviderInfo from;
    from.setParameters(source);

    // The target is changed in place and not rolled back on false, so the values are compared
    // whatever the result was.
    QCOMPARE(target.fillValuesFrom(from), complete);
    QStringList taken;
    for (const ProviderParameter &p : target.parameters())
        taken.append(p.value());
    QCOMPARE(taken, values);
}

void TestProviderCatalogue::fillValuesFromTakesTheFirstSourceOfAName()
{
    const QString phone = QStringLiteral("phone");
    ProviderInfo target;
    target.setParameters({parameter(phone, QStringLiteral("\\d+"), QString())});
    ProviderInfo source;
    // Both values match the pattern, so the order alone decides. Were the last one to win, the
    // target would hold "222".
    source.setParameters({parameter(phone, QString(), QStringLiteral("111")),
                          parameter(phone, QString(), QStringLiteral("222"))});
    QVERIFY(target.fillValuesFrom(source));
    QCOMPARE(target.parameters().first().value(), QStringLiteral("111"));
}

void TestProviderCatalogue::checkedValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("match") << QVariant(QStringLiteral("12345")) << "\\d+"
                           << "12345" << true;
    // The variant is turned into text before matching, so the number 42 is stored and checked as
    // "42".
    QTest::newRow("number") << QVariant(42) << "\\d+"
                            << "42" << true;
    // A value that fails the check is stored all the same; valueValid alone tells that it did not
    // match.
    QTest::newRow("prefix") << QVariant(QStringLiteral("12a")) << "\\d+"
                            << "12a" << false;
    // Empty text would match an empty pattern, but a null variant is invalid whatever the pattern.
    QTest::newRow("null") << QVariant() << ""
                          << "" << false;
}

void TestProviderCatalogue::checkedValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // The parameter's own pattern is not the one checked.
    ProviderParameter p
            = parameter(QStringLiteral("pQStringLiteral("), QStringLiteral(")x"), QString());
    p.setCheckedValue(value, pattern);
    QCOMPARE(p.value(), text);
    QCOMPARE(p.valueValid(), valid);
}

void TestProviderCatalogue::barcodePositionFromVariant_data()
{
    QTest::addColumn<QVariant>("pos");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("ok");
    QTest::newRow("number") << QVariant(4) << 4 << true;
    QTest::newRow("text number") << QVariant(QStringLiteral("7")) << 7 << true;
    QTest::newRow("text") << QVariant(QStringLiteral("seven")) << -1 << false;
    QTest::newRow("invalid") << QVariant() << -1 << false;
    QTest::newRow("null text") << QVariant(QString()) << -1 << false;
}

void TestProviderCatalogue::barcodePositionFromVariant()
{
    QFETCH(QVariant, pos);
    QFETCH(int, field);
    QFETCH(bool, ok);
    // Starts from positions already set, to show that a failed conversion does not leave them
    // alone: 2 and 3 both become -1.
    ProviderParameter p = range(2, 3);
    QCOMPARE(p.setBarcodeStart(pos), ok);
    QCOMPARE(p.setBarcodeFinish(pos), ok);
    QCOMPARE(p.barcodeStart(), field);
    QCOMPARE(p.barcodeFinish(), field);
}

// A parameter is optional through its own flag, or when it has children and every one of them
// carries the flag. Without the flag and without children it is required.
void TestProviderCatalogue::optional_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<int>>("childFlags");
    QTest::addColumn<bool>("optional");
    const int opt = ProviderParameter::OptionalFlag;
    QTest::newRow("required") << 0 << QList<int>() << false;
    QTest::newRow("optional") << opt << QList<int>() << true;
    // The lowest three bits are set and the parameter is still required, so none of them makes it
    // optional.
    QTest::newRow("other bits") << 0x07 << QList<int>() << false;
    QTest::newRow("all children optional") << 0 << QList<int> {opt, opt | 1} << true;
    QTest::newRow("one child required") << 0 << QList<int> {opt, 0} << false;
    // The parameter's own flag is enough; the required child is not asked.
    QTest::newRow("own bit beats children") << opt << QList<int> {0} << true;
}

void TestProviderCatalogue::optional()
{
    QFETCH(int, flags);
    QFETCH(QList<int>, childFlags);
    QFETCH(bool, optional);
    ProviderParameter p;
    p.setFlags(flags);
    for (int childFlag : childFlags) {
        ProviderParameter child;
        child.setFlags(childFlag);
        // A grandchild does not count.
        child.items().append(ProviderParameter());
        // items() gives access to the parameter's own list, so appending to it changes the
        // parameter. The child goes in as a copy and has to be finished first.
        p.items().append(child);
    }
    QCOMPARE(p.isOptional(), optional);
    // Bit 0 is read from the parameter alone: a child with opt | 1 does not set it for its parent.
    QCOMPARE(p.flagBit0(), bool(flags & 1));
}

void TestProviderCatalogue::mapForms()
{
    ProviderParameter p;
    p.setName(QStringLiteral("phone"));
    p.setKind(5000000000);
    // Only the start is set, so neither map written before the finish is set may contain a barcode
    // position.
    p.setBarcodeStart(3);
    QVariantMap compact = p.toMap(true);
    // QVariantMap sorts its keys, so the expected names are in alphabetical order. The compact
    // form keeps these five even when value is empty and pos is -1, and leaves out the other
    // fields while they are empty.
    QCOMPARE(QStringList(compact.keys()), (strings({"flags", "kind", "name", "pos", "value"})));
    QCOMPARE(compact.value(QStringLiteral("kind")), QVariant(qlonglong(5000000000)));
    QCOMPARE(compact.value(QStringLiteral("pos")), QVariant(-1));

    const QVariantMap full = p.toMap(false);
    // The full form writes empty fields too, such as label and items. Barcode positions are the
    // exception and stay out until both are set.
    QCOMPARE(QStringList(full.keys()),
             (strings({"checkLabel", "data", "flags", "items", "kind", "label", "mask", "name",
                       "pos", "regexp", "value", "values"})));
    QCOMPARE(full.value(QStringLiteral("label")), QVariant(QString()));
    QCOMPARE(full.value(QStringLiteral("items")), QVariant(QVariantList()));

    // Children are written compact inside a full map; positions go only in pairs.
    ProviderParameter child;
    child.setName(QStringLiteral("inner"));
    p.setBarcodeFinish(8);
    p.setLabel(QStringLiteral("Телефон"));
    p.setValues({{QStringLiteral("a"), 1}});
    p.setItems({child});
    const QVariantMap withChild = p.toMap(false);
    // The child's map has to be the compact one although the parent is written in full.
    QCOMPARE(withChild.value(QStringLiteral("items")), QVariant(QVariantList {child.toMap(true)}));
    QCOMPARE(withChild.value(QStringLiteral("barcodeStart")), QVariant(3));
    QCOMPARE(withChild.value(QStringLiteral("barcodeFinish")), QVariant(8));
    // With label, items and values now filled, the compact form carries them as well.
    compact = p.toMap(true);
    QCOMPARE(compact.value(QStringLiteral("label")), QVariant(QStringLiteral("Телефон")));
    QVERIFY(compact.contains(QStringLiteral("items")));
    QVERIFY(compact.contains(QStringLiteral("values")));
}

void TestProviderCatalogue::equalityLeavesOutWorkingFields()
{
    ProviderParameter a = parameter(QStringLiteral("phone"), QString(), QString());
    ProviderParameter b = a;
    b.setBarcodeStart(1);
    b.setBarcodeFinish(4);
    b.setValueValid(true);
    // Barcode positions and the result of the last check differ here, and the two still compare as
    // equal. Code looking for a change in those fields cannot use the operator.
    QVERIFY(a == b);
    b.setValue(QStringLiteral("1"));
    QVERIFY(a != b);

    ProviderParameter child;
    child.setName(QStringLiteral("inner"));
    // Takes back the changed value, so that the child added next is the one difference.
    b = a;
    b.setItems({child});
    QVERIFY(a != b);

    ProviderInfo x;
    x.setParameters({a});
    ProviderInfo y = x;
    y.setBarcode(QStringLiteral("123"));
    y.setExtraText9(QStringLiteral("note"));
    QVERIFY(x == y);
    // Extra text 9 and the barcode still differ from x but do not count, so extra text 8 alone
    // makes the two unequal.
    y.setExtraText8(QStringLiteral("note"));
    QVERIFY(x != y);
    y = x;
    // The comparison goes down into the parameters' fields. Changing y's list leaves x as it was,
    // although y began as a copy of it.
    y.parameters().first().setLabel(QStringLiteral("Телефон"));
    QVERIFY(x != y);
    y = x;
    ProviderGroup group;
    group.setExtraName(QStringLiteral("g"));
    y.setGroup(group);
    QVERIFY(x != y);
}

// Both positions belong to the range, so the length is finish - start + 1: 0 to 4 gives 5. It is
// worked out for invalid ranges too.
void TestProviderCatalogue::codeRange_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("finish");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("length");
    // The bounds have two characters and the range covers one position, so validity does not
    // depend on the two lengths agreeing.
    QTest::newRow("one position") << qint64(1) << 3 << 3 << "10"
                                  << "19" << true << 1;
    QTest::newRow("equal texts") << qint64(1) << 0 << 4 << "5"
                                 << "5" << true << 5;
    // The bounds are compared as text, where "9" comes after "10". Compared as numbers this range
    // would be valid.
    QTest::newRow("high below low") << qint64(1) << 0 << 4 << "9"
                                    << "10" << false << 5;
    QTest::newRow("no id") << qint64(0) << 0 << 4 << ""
                           << "" << false << 5;
    // 2 - 4 + 1 is -1, so a caller must check isValid before using the length as a size.
    QTest::newRow("finish before start") << qint64(1) << 4 << 2 << ""
                                         << "" << false << -1;
    // Both positions are -1, which gives -1 + 1 + 1 = 1. A positive length is thus no sign that a
    // range has been set.
    QTest::newRow("default") << qint64(-1) << -1 << -1 << ""
                             << "" << false << 1;
}

void TestProviderCatalogue::codeRange()
{
    QFETCH(qint64, id);
    QFETCH(int, start);
    QFETCH(int, finish);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(bool, valid);
    QFETCH(int, length);
    ProviderCodeRange r;
    r.setId(id);
    r.setStartPos(start);
    r.setFinishPos(finish);
    r.setLowText(low);
    r.setHighText(high);
    QCOMPARE(r.isValid(), valid);
    QCOMPARE(r.length(), length);
}

// Runs the tests under QCoreApplication, so no display is needed. A test that creates a widget
// would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestProviderCatalogue)
#include "tst_providercatalogue.moc"
