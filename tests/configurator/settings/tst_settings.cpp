/*
 * Checks the settings classes against real files below the profile folder: defaults, round trips,
 * the stored text itself, damaged values, access rights, and where the files and folders lie.
 * Small helpers read and plant raw values past the typed getters and setters, and pathOf() maps a
 * class name from a data row to its file. initTestCase() has to set the work folder and note the
 * profile first; init() then empties that profile before each test and data row, so no test sees
 * the files of another. Values are mostly written through one settings object and read through a
 * new one.
 */
#include "settings/agentdata.h"
#include "settings/frcfgsettings.h"
#include "settings/frportsettings.h"
#include "settings/productitem.h"
#include "settings/providerdata.h"
#include "settings/webgateconfig.h"
#include "settings/zunderconfig.h"

#include "support/environmentoverride.h"
#include "support/logcapture.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

// The section in which FrCfgSettings keeps the values that these tests look at.
const QString Group = QStringLiteral("FRCFG");
// An invisible character that lets a line break at its place and shows a hyphen only there.
const QChar SoftHyphen(0x00AD);

// Read from the environment at each call; the tests use the copy in m_profile, since
// profileFolderRule() changes the variable.
QString profile()
{
    return qEnvironmentVariable("ALLUSERSPROFILE");
}

// The access bits of a file in octal, as chmod takes them.
QString modeOf(const QString &path)
{
    // A text is returned so that a failed comparison prints the mode as chmod writes it, such as
    // 600, or says that the file is missing. The mask drops the file type and the special bits.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    return QString::number(info.st_mode & 0777, 8);
}

// A new settings object each time, so the text does not come from the object under test.
QString storedText(const QString &key)
{
    return FrCfgSettings().value(Group, key).toString();
}

// Plants text as it is, including text that the typed setters would not produce, such as JSON cut
// short.
void store(const QString &key, const QString &text)
{
    QVERIFY(FrCfgSettings().setValue(Group, key, text));
}

// A name other than the first three counts as WebgateConfig, so a new class needs its own branch
// here.
QString pathOf(const QString &settingsClass)
{
    if (settingsClass == QLatin1String("FrCfgSettings"))
        return FrCfgSettings().filePath();
    if (settingsClass == QLatin1String("FrPortSettings"))
        return FrPortSettings().filePath();
    if (settingsClass == QLatin1String("ZunderConfig"))
        return ZunderConfig().filePath();
    return WebgateConfig().filePath();
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void freshInstallationReadsDefaultsAndWritesNothing();
    void demoProductsBreakAfterEachSlash();
    void recordsRoundTripThroughTheFile();
    void storedAsOneLineJson();
    void rekvHistory_data();
    void rekvHistory();
    void newEntryWinsOverOlderNumericMatch();
    void unreadableJson_data();
    void unreadableJson();
    void emptyProductListReadsTheDemoProducts();
    void localeName();

    void ownerOnly_data();
    void ownerOnly();
    void profileFolderRule_data();
    void profileFolderRule();

    void zunderConfigFoldersAndPaths();
    void webgatePort_data();
    void webgatePort();

private:
    // The profile folder as it was at the start, which init() empties and from which the expected
    // paths are built.
    QString m_profile;
};

void TestSettings::initTestCase()
{
    // Comes before the first settings object, since the expected paths contain this folder name.
    qtkit::InitConfig::setAppWorkDir(QStringLiteral("TELVO"));
    m_profile = profile();
    // An empty path would make QDir mean the current folder, and init() would then delete that. A
    // failure here keeps the tests from running.
    QVERIFY(!m_profile.isEmpty());
}

void TestSettings::init()
{
    // Removes the settings files and also the folders that ZunderConfig makes. A profile that does
    // not exist counts as removed, so the first call passes as well.
    QVERIFY(QDir(m_profile).removeRecursively());
    QVERIFY(QDir().mkpath(m_profile));
}

void TestSettings::freshInstallationReadsDefaultsAndWritesNothing()
{
    const FrCfgSettings settings;
    QCOMPARE(settings.positionAgentKind(), 0);
    QCOMPARE(settings.positionAgentData().toMap(), AgentData().toMap());
    QCOMPARE(settings.positionProviderData().toMap(), ProviderData().toMap());
    const QString history = settings.rekvHistory(1008);
    QVERIFY(history.isEmpty());
    // An empty and a null QString compare as equal, so only this line tells them apart.
    QVERIFY(!history.isNull());
    const QList<ProductItem> items = settings.productItems();
    QCOMPARE(items.size(), 6);
    // FixNumber(100, 500000) is 500000 hundredths, that is 5000.00.
    QCOMPARE(items.first().price(), qtkit::FixNumber(100, 500000));
    QCOMPARE(items.last().price(), qtkit::FixNumber(100, 177000));
    for (const ProductItem &item : items)
        QCOMPARE(item.unit(), QStringLiteral("шт."));

    QCOMPARE(WebgateConfig().port(), quint16(8088));
    const ZunderConfig zunder;
    QCOMPARE(zunder.fsI2CDev(), 0);
    QCOMPARE(zunder.fsI2CSlave(), 2);

    // These checks come last, after every getter has been used: reading defaults must not create a
    // file.
    QVERIFY(!QFile::exists(settings.filePath()));
    QVERIFY(!QFile::exists(WebgateConfig().filePath()));
    QVERIFY(!QFile::exists(zunder.filePath()));
}

void TestSettings::demoProductsBreakAfterEachSlash()
{
    const QList<ProductItem> items = FrCfgSettings().productItems();
    QStringList prices;
    int slashes = 0;
    for (const ProductItem &item : items) {
        prices << item.price().toFixedString();
        const QString name = item.name();
        QVERIFY(!name.isEmpty());
        for (int i = 0; i < name.size(); ++i) {
            // The rule is checked both ways: a soft hyphen follows every slash, and none stands
            // anywhere else. The bounds are tested first, so a slash at the end of a name or a
            // hyphen at its start fails instead of reading outside the text.
            if (name.at(i) == QLatin1Char('/')) {
                ++slashes;
                QVERIFY2(i + 1 < name.size() && name.at(i + 1) == SoftHyphen, qPrintable(name));
            } else if (name.at(i) == SoftHyphen) {
                QVERIFY2(i > 0 && name.at(i - 1) == QLatin1Char('/'), qPrintable(name));
            }
        }
    }
    // The count proves that the loop met slashes at all; names without any would pass it.
    QCOMPARE(slashes, 16);
    QCOMPARE(prices, QStringList({QStringLiteral("5000.00"), QStringLiteral("3640.00"),
                                  QStringLiteral("4830.00"), QStringLiteral("7750.00"),
                                  QStringLiteral("1530.00"), QStringLiteral("1770.00")}));
    // The same rule on one name, where each of the three slashes is followed by its soft hyphen.
    QVERIFY(items.at(3).name().contains(
            QStringLiteral("(3.7/\u00AD5000/\u00AD4Mb/\u00ADRadeon R7)")));
}

void TestSettings::recordsRoundTripThroughTheFile()
{
    AgentData agent;
    // Quotes, commas, semicolons, equals signs, brackets and Cyrillic letters are used on purpose:
    // they need quoting or encoding in JSON or in the settings file.
    agent.setPayOperatorName(QStringLiteral("ООО \"Перевод\", филиал №2"));
    agent.setPayOperatorPhone(QStringLiteral("+79990000001"));
    agent.setPayOperatorAddress(QStringLiteral("Москва, ул. Тверская, 1"));
    agent.setPayOperatorInn(QStringLiteral("7709364346"));
    agent.setPayAgentOperation(QStringLiteral("Приём платежа"));
    agent.setPayAgentPhone(QStringLiteral("+79990000002"));
    agent.setPayReceiverPhone(QStringLiteral("+79990000003"));

    ProviderData provider;
    provider.setName(QStringLiteral("Поставщик = [1]"));
    provider.setPhone(QStringLiteral("+79990000004"));
    provider.setInn(QStringLiteral("500100732259"));
    // This is 2^52 - 1, which a JSON number held as a double still keeps exactly.
    provider.setProviderId(Q_INT64_C(4503599627370495));
    // "00123" must remain text, for as a number it would lose its zeros.
    provider.setPayDetails({{QStringLiteral("Лицевой счёт"), QStringLiteral("00123")},
                            {QStringLiteral("period"), QStringLiteral("2024-05")}});

    const QList<ProductItem> products = {
            ProductItem(QStringLiteral("Хлеб; \"Бородинский\""), qtkit::FixNumber(100, 4990),
                        QStringLiteral("шт.")),
            ProductItem(QStringLiteral("Сахар"), qtkit::FixNumber(100, 0), QStringLiteral("кг"))};

    {
        // The block ends the life of the writing object before the reading one is made, so what is
        // read has to come from the file.
        FrCfgSettings settings;
        settings.setPositionAgentKind(0x44);
        settings.setPositionAgentData(agent);
        settings.setPositionProviderData(provider);
        settings.setProductItems(products);
    }

    const FrCfgSettings settings;
    QCOMPARE(settings.positionAgentKind(), 0x44);
    QCOMPARE(settings.positionAgentData().toMap(), agent.toMap());
    QCOMPARE(settings.positionProviderData().toMap(), provider.toMap());
    const QList<ProductItem> read = settings.productItems();
    QCOMPARE(read.size(), products.size());
    // The items are compared as maps, which covers name, price and unit at once.
    for (int i = 0; i < read.size(); ++i)
        QCOMPARE(read.at(i).toMap(), products.at(i).toMap());
}

void TestSettings::storedAsOneLineJson()
{
    FrCfgSettings settings;
    settings.setRekvHistory(1008, QStringLiteral("buyer@example.org"));
    // The second call adds its tag and keeps the first, as the stored text below shows.
    settings.setRekvHistory(1192, QStringLiteral("доп. реквизит"));
    settings.setPositionProviderData(ProviderData());
    settings.setProductItems({ProductItem(QStringLiteral("Чай"), qtkit::FixNumber(100, 12050),
                                          QStringLiteral("уп."))});

    // JSON objects are written with sorted keys and without spaces, so the text can be compared as
    // a whole.
    QCOMPARE(storedText(QStringLiteral("rekvHistory")),
             QStringLiteral("{\"1008\":\"buyer@example.org\",\"1192\":\"доп. реквизит\"}"));
    QCOMPARE(storedText(QStringLiteral("positionProviderData")),
             QStringLiteral("{\"inn\":\"\",\"name\":\"\",\"payDetails\":{},\"phone\":\"\","
                            "\"providerId\":0}"));
    // The price is stored as text without trailing zeros: 12050 hundredths become "120.5".
    QCOMPARE(storedText(QStringLiteral("frcfgProductItems")),
             QStringLiteral("[{\"edinica\":\"уп.\",\"name\":\"Чай\",\"price\":\"120.5\"}]"));

    // The raw bytes are read because the getter would hide how the value is laid out. The section
    // line and three keys make four line ends.
    QFile file(settings.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // Every key is on a line of its own: no JSON value spans lines.
    QCOMPARE(raw.count('\n'), 4);
}

void TestSettings::rekvHistory_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact") << "{\"1008\":\"a@b.ru\",\"1192\":\"x\"}" << 1008 << "a@b.ru";
    QTest::newRow("other tag") << "{\"1192\":\"x\"}" << 1008 << "";
    // Tags are also compared as numbers, so "01008" is found for 1008.
    QTest::newRow("leading zero") << "{\"01008\":\"old@b.ru\"}" << 1008 << "old@b.ru";
    QTest::newRow("exact wins over leading zero")
            << "{\"01008\":\"old@b.ru\",\"1008\":\"new@b.ru\"}" << 1008 << "new@b.ru";
    // "001008" sorts before "01008", so its value is the one found.
    QTest::newRow("first numeric match in text order")
            << "{\"001008\":\"first\",\"01008\":\"second\"}" << 1008 << "first";
    // A large number has to come out as its plain digits, not in exponent form.
    QTest::newRow("number value as text") << "{\"1008\":79990000001}" << 1008 << "79990000001";
    // Asked for tag 0 on purpose: a failed conversion of "abc" also gives 0 and must not count as
    // a match.
    QTest::newRow("name that is no number") << "{\"abc\":\"x\"}" << 0 << "";
    // Tag 0 must not be taken as an index into the array.
    QTest::newRow("array") << "[\"x\"]" << 0 << "";
    QTest::newRow("not json") << "{\"1008\":" << 1008 << "";
}

void TestSettings::rekvHistory()
{
    QFETCH(QString, stored);
    QFETCH(int, tag);
    QFETCH(QString, expected);
    store(QStringLiteral("rekvHistory"), stored);
    const QString read = FrCfgSettings().rekvHistory(tag);
    QCOMPARE(read, expected);
    // As an empty text equals a null one in QCOMPARE, this checks separately that the result is
    // never null, also when nothing is found.
    QVERIFY(!read.isNull());
}

void TestSettings::newEntryWinsOverOlderNumericMatch()
{
    // A file of an older version names the tag with a leading zero; what the user enters
    // now must be what the next check offers.
    store(QStringLiteral("rekvHistory"), QStringLiteral("{\"01008\":\"old@b.ru\"}"));
    FrCfgSettings settings;
    settings.setRekvHistory(1008, QStringLiteral("new@b.ru"));
    QCOMPARE(FrCfgSettings().rekvHistory(1008), QStringLiteral("new@b.ru"));
    // The older entry stays in the file. The new one wins because an exact name is looked at
    // before a numeric match.
    QCOMPARE(storedText(QStringLiteral("rekvHistory")),
             QStringLiteral("{\"01008\":\"old@b.ru\",\"1008\":\"new@b.ru\"}"));
}

void TestSettings::unreadableJson_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("warned");
    // The flag separates two kinds of damage: text that is not JSON at all is warned about, while
    // valid JSON of the wrong kind is passed over in silence.
    QTest::newRow("agent data cut short") << "positionAgentData"
                                          << "{\"payAgentPhone\":\"+7" << true;
    QTest::newRow("agent data as array") << "positionAgentData"
                                         << "[1,2]" << false;
    QTest::newRow("provider data not json") << "positionProviderData"
                                            << "provider" << true;
    // The object itself can be read, but a list is no id, so providerId falls back to 0 and the
    // record equals the default one.
    QTest::newRow("provider data as object of another kind") << "positionProviderData"
                                                             << "{\"providerId\":[1]}" << false;
    QTest::newRow("products not json") << "frcfgProductItems"
                                       << "[{\"name\":" << true;
    QTest::newRow("products as object") << "frcfgProductItems"
                                        << "{\"name\":\"x\"}" << false;
    // JSON wants names in quotes, so this is no JSON even though it looks much like it.
    QTest::newRow("history not json") << "rekvHistory"
                                      << "{1008:\"a@b.ru\"}" << true;
}

void TestSettings::unreadableJson()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(bool, warned);
    store(key, stored);

    // Starts after the value has been planted, so that only messages from reading are counted.
    LogCapture log;
    const FrCfgSettings settings;
    // Every value is read in every row: the damaged one must fall back to its default, and the
    // others must not suffer from it.
    QCOMPARE(settings.positionAgentData().toMap(), AgentData().toMap());
    QCOMPARE(settings.positionProviderData().toMap(), ProviderData().toMap());
    QCOMPARE(settings.productItems().size(), 6);
    QCOMPARE(settings.rekvHistory(1008), QString());
    QCOMPARE(log.contains(key + QStringLiteral(" IS NOT JSON")), warned);
    // The value may hold a buyer's contact data: the log names the key only.
    QVERIFY(!log.contains(stored));

    // What could not be read stays until the next write replaces it.
    QCOMPARE(storedText(key), stored);
}

void TestSettings::emptyProductListReadsTheDemoProducts()
{
    FrCfgSettings settings;
    settings.setProductItems({ProductItem(QStringLiteral("Чай"), qtkit::FixNumber(100, 100),
                                          QStringLiteral("уп."))});
    QCOMPARE(settings.productItems().size(), 1);
    settings.setProductItems({});
    // The empty list is really stored, yet it reads like a missing one, so the six demo products
    // return. A user cannot keep an empty list.
    QCOMPARE(storedText(QStringLiteral("frcfgProductItems")), QStringLiteral("[]"));
    QCOMPARE(settings.productItems().size(), 6);
}

void TestSettings::localeName()
{
    QCOMPARE(FrCfgSettings().localeName(), QStringLiteral("ru_RU"));
    FrCfgSettings().setLocaleName(QStringLiteral("en_US"));
    QCOMPARE(FrCfgSettings().localeName(), QStringLiteral("en_US"));
    // locale() has to follow the name that was set, not the default.
    QCOMPARE(FrCfgSettings().locale(), QStringLiteral("en_US"));
}

void TestSettings::ownerOnly_data()
{
    QTest::addColumn<QString>("settingsClass");
    QTest::addColumn<bool>("existsWide");
    // The flag says whether a file that others can read is there beforehand or the first write has
    // to create it.
    QTest::newRow("port settings created") << "FrPortSettings" << false;
    QTest::newRow("port settings found world-readable") << "FrPortSettings" << true;
    QTest::newRow("cash page settings created") << "FrCfgSettings" << false;
    QTest::newRow("cash page settings found world-readable") << "FrCfgSettings" << true;
}

void TestSettings::ownerOnly()
{
    QFETCH(QString, settingsClass);
    QFETCH(bool, existsWide);
    const bool ports = settingsClass == QLatin1String("FrPortSettings");
    const QString path = pathOf(settingsClass);
    if (existsWide) {
        // init() has left the profile empty, so the folder must be made before the file.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand, as the settings classes would already give the file their own rights.
        file.write(ports ? "[FRPORTSETTINGS]\nfrConnPwd=4711\n" : "[FRCFG]\npositionAgentKind=3\n");
        // Closing brings the content to the disk before the settings object reads it.
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        // Tightened as soon as it is opened, before anything is written.
        if (ports)
            QCOMPARE(FrPortSettings().connPassword(), QStringLiteral("4711"));
        else
            QCOMPARE(FrCfgSettings().positionAgentKind(), 3);
        // Up to here the file has only been read, so the change from 644 to 600 comes from opening
        // it.
        QCOMPARE(modeOf(path), QStringLiteral("600"));
    } else {
        QVERIFY(!QFile::exists(path));
    }

    // These are the values worth guarding, the connection password and a buyer's address. In the
    // rows without a file this write creates it.
    if (ports)
        FrPortSettings().setConnPassword(QStringLiteral("2468"));
    else
        FrCfgSettings().setRekvHistory(1008, QStringLiteral("buyer@example.org"));
    QCOMPARE(modeOf(path), QStringLiteral("600"));
    // Later writes replace the file with one of the same rights.
    if (ports)
        FrPortSettings().setTcpPort(4444);
    else
        FrCfgSettings().setPositionAgentKind(1);
    QCOMPARE(modeOf(path), QStringLiteral("600"));
    // The value from the first write must have survived the second, which replaced the file.
    if (ports)
        QCOMPARE(FrPortSettings().connPassword(), QStringLiteral("2468"));
    else
        QCOMPARE(FrCfgSettings().rekvHistory(1008), QStringLiteral("buyer@example.org"));
}

void TestSettings::profileFolderRule_data()
{
    QTest::addColumn<QString>("settingsClass");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("profileSet");
    QTest::addColumn<QString>("below");
    // Where there is no profile folder, the files lie where the system keeps such state.
    QTest::newRow("WebgateConfig, no profile folder") << "WebgateConfig"
                                                      << "portico.conf" << false << QString();
    // Each class with its file name; the loop makes two rows of each pair, so a new settings class
    // needs just one entry here.
    const std::pair<const char *, const char *> files[] = {{"FrCfgSettings", "vemocfg.conf"},
                                                           {"FrPortSettings", "vemocfgports.conf"},
                                                           {"ZunderConfig", "zunder.conf"},
                                                           {"WebgateConfig", "portico.conf"}};
    for (const auto &[settingsClass, fileName] : files) {
        QTest::addRow("%s, plain folder", settingsClass)
                << settingsClass << fileName << true << QString();
        // A profile written with backslashes must give a path with plain slashes.
        QTest::addRow("%s, backslashes", settingsClass)
                << settingsClass << fileName << true << QStringLiteral("\\sub\\dir");
    }
}

void TestSettings::profileFolderRule()
{
    QFETCH(QString, settingsClass);
    QFETCH(QString, fileName);
    QFETCH(bool, profileSet);
    QFETCH(QString, below);
    // Expected when no profile folder is set, as in /var/lib/TELVO/.config/portico.conf.
    QString folder = QStringLiteral("/var/lib");
    EnvironmentOverride environment;
    // An empty value stands for having no profile folder. It must be set before pathOf() makes the
    // settings object.
    environment.set("ALLUSERSPROFILE",
                    profileSet ? QFile::encodeName(m_profile + below) : QByteArray());
    if (profileSet) {
        folder = m_profile + below;
        // For example, "\sub\dir" below the profile is expected as "/sub/dir" in the path.
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    QCOMPARE(pathOf(settingsClass), folder + QStringLiteral("/TELVO/.config/") + fileName);
}

void TestSettings::zunderConfigFoldersAndPaths()
{
    const QString work = m_profile + QStringLiteral("/TELVO");
    const ZunderConfig config;
    QCOMPARE(config.tablesPath(), work + QStringLiteral("/tables"));
    QCOMPARE(config.clientQueuePath(), work + QStringLiteral("/clientqueue"));
    QCOMPARE(config.dbakPath(), work + QStringLiteral("/dbak"));
    // The profile was empty before the test, so these folders can exist only because ZunderConfig
    // made them.
    for (const QString &folder : {config.tablesPath(), config.clientQueuePath(), config.dbakPath()})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    QCOMPARE(QFileInfo(config.checkBakPath()).fileName(), QStringLiteral("check.bak"));
    // The backup file lies in the dbak folder, which the loop above has shown to exist.
    QCOMPARE(QFileInfo(config.checkBakPath()).absolutePath(), config.dbakPath());
    QCOMPARE(config.servicesQueuePath(),
             m_profile + QStringLiteral("/TELVO/.config/svcwarden/services.q"));
    // The run and work folders are compared as text, without asking whether they exist.
    QCOMPARE(config.runPath(), work + QStringLiteral("/run"));
    QCOMPARE(config.workDir(), work);
}

void TestSettings::webgatePort_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("read");
    // The invalid QVariant marks the row that goes through setPort() instead of planting a raw
    // value.
    QTest::newRow("written by setPort") << QVariant() << 9000;
    // 65536 + 8080 is 73616, and its low 16 bits are 8080.
    QTest::newRow("above 65535 keeps its low 16 bits") << QVariant(65536 + 8080) << 8080;
}

void TestSettings::webgatePort()
{
    QFETCH(QVariant, stored);
    QFETCH(int, read);
    // A number above 65535 is planted straight under its key, to show what port() makes of a file
    // that holds one.
    if (stored.isValid())
        QVERIFY(WebgateConfig().setValue(QStringLiteral("LISTENER"), QStringLiteral("port"),
                                         stored));
    else
        WebgateConfig().setPort(9000);
    QCOMPARE(int(WebgateConfig().port()), read);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
