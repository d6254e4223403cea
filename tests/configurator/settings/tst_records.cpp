/*
 * Checks the records that the settings keep, and two fixed lists, without touching a settings
 * file. Agent, provider and product records are built from maps, read through their getters and,
 * for agent and provider, turned back into maps; throughJson() puts values through JSON first
 * where the types it gives matter. The lists of OFDs and of re-registration reasons are compared
 * with expected numbers, so a change to them has to be made here as well.
 */
#include "settings/agentdata.h"
#include "settings/ofdinfo.h"
#include "settings/productitem.h"
#include "settings/providerdata.h"
#include "settings/reregreason.h"

#include "support/jsontrip.h"
#include "support/logcapture.h"

#include <QtTest>

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void innOfTwelveCharacters_data();
    void innOfTwelveCharacters();
    void agentDataMap();
    void providerDataFromMap_data();
    void providerDataFromMap();
    void providerDataMapOfDefault();
    void productItemFromMap_data();
    void productItemFromMap();
    void supportedOfdList();
    void reRegistrationReasons();
};

void TestRecords::innOfTwelveCharacters_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    // The getter gives exactly twelve characters: ten digits gain two spaces, and an empty text
    // becomes twelve spaces.
    QTest::newRow("ten digits") << "7709364346"
                                << "7709364346  ";
    QTest::newRow("empty") << ""
                           << "            ";
    QTest::newRow("twelve") << "500100732259"
                            << "500100732259";
    // Of fourteen characters the first twelve stay, so the final "12" is cut off.
    QTest::newRow("longer") << "50010073225912"
                            << "500100732259";
}

void TestRecords::innOfTwelveCharacters()
{
    QFETCH(QString, stored);
    QFETCH(QString, field);
    AgentData agent;
    agent.setPayOperatorInn(stored);
    ProviderData provider;
    provider.setInn(stored);
    // Both records follow the same rule, so one set of rows serves them both.
    QCOMPARE(agent.payOperatorInn(), field);
    QCOMPARE(provider.inn(), field);

    // The map keeps the text as entered, also after a trip through the settings file.
    const QVariantMap agentMap = throughJson(agent.toMap());
    // If the padded text went into the map, spaces would be saved and shown as part of what was
    // entered.
    const QVariantMap providerMap = throughJson(provider.toMap());
    QCOMPARE(agentMap.value(QStringLiteral("payOperatorInn")).toString(), stored);
    QCOMPARE(providerMap.value(QStringLiteral("inn")).toString(), stored);
    // A record made from the map gives the same map again, so repeated loading and saving changes
    // nothing.
    QCOMPARE(AgentData(agentMap).toMap(), agent.toMap());
    QCOMPARE(ProviderData(providerMap).toMap(), provider.toMap());
}

void TestRecords::agentDataMap()
{
    // The names are in alphabetical order because QVariantMap::keys() returns them sorted; a new
    // key must be put in its sorted place.
    const QStringList keys
            = {QStringLiteral("payAgentOperation"),  QStringLiteral("payAgentPhone"),
               QStringLiteral("payOperatorAddress"), QStringLiteral("payOperatorInn"),
               QStringLiteral("payOperatorName"),    QStringLiteral("payOperatorPhone"),
               QStringLiteral("payReceiverPhone")};
    QCOMPARE(AgentData().toMap().keys(), keys);

    QVariantMap map;
    for (const QString &key : keys)
        map.insert(key, QString(QStringLiteral("value of ") + key));
    // A key that the record does not know is dropped, which is why it is taken out of the expected
    // map before the comparison.
    map.insert(QStringLiteral("unknown"), 1);
    const AgentData agent(map);
    QCOMPARE(agent.payOperatorName(), QStringLiteral("value of payOperatorName"));
    QCOMPARE(agent.payReceiverPhone(), QStringLiteral("value of payReceiverPhone"));
    map.remove(QStringLiteral("unknown"));
    QCOMPARE(agent.toMap(), map);

    // A phone stored as a number is read as its digits, and the fields that the map lacks stay
    // empty. The number does not fit into 32 bits, hence the LL.
    const AgentData partial(QVariantMap {{QStringLiteral("payAgentPhone"), 79990000001LL}});
    QCOMPARE(partial.payAgentPhone(), QStringLiteral("79990000001"));
    QCOMPARE(partial.payOperatorName(), QString());
}

void TestRecords::providerDataFromMap_data()
{
    using Details = QMap<QString, QString>;
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<qint64>("providerId");
    QTest::addColumn<Details>("payDetails");
    QTest::newRow("no providerId") << QVariantMap {} << qint64(0) << Details {};
    // Text that is no number gives 0, the same as a missing key.
    QTest::newRow("providerId not a number")
            << QVariantMap {{QStringLiteral("providerId"), QStringLiteral("abc")}} << qint64(0)
            << Details {};
    // The id is larger than 32 bits can hold, so a conversion through int would show here.
    QTest::newRow("providerId as JSON number")
            << throughJson({{QStringLiteral("providerId"), Q_INT64_C(1234567890123)}})
            << Q_INT64_C(1234567890123) << Details {};
    // Text in place of a map is ignored and leaves the details empty.
    QTest::newRow("payDetails not a map")
            << QVariantMap {{QStringLiteral("payDetails"), QStringLiteral("account=1")}}
            << qint64(0) << Details {};
    // Values inside payDetails become text, so 42 is read as "42". The inner "name" must not turn
    // up as the name of the provider, which the test expects to be empty in every row.
    QTest::newRow("number among payDetails")
            << throughJson({{QStringLiteral("payDetails"),
                             QVariantMap {{QStringLiteral("account"), 42},
                                          {QStringLiteral("name"), QStringLiteral("Иванов")}}}})
            << qint64(0)
            << Details {{QStringLiteral("account"), QStringLiteral("42")},
                        {QStringLiteral("name"), QStringLiteral("Иванов")}};
}

void TestRecords::providerDataFromMap()
{
    using Details = QMap<QString, QString>;
    QFETCH(QVariantMap, map);
    QFETCH(qint64, providerId);
    // QFETCH is a macro and would split QMap<QString, QString> at its comma, so the type needs the
    // alias.
    QFETCH(Details, payDetails);
    const ProviderData provider(map);
    QCOMPARE(provider.providerId(), providerId);
    QCOMPARE(provider.payDetails(), payDetails);
    QCOMPARE(provider.name(), QString());
}

void TestRecords::providerDataMapOfDefault()
{
    const QVariantMap map = ProviderData().toMap();
    // A default record still writes every key, in sorted order.
    QCOMPARE(map.keys(), QStringList({QStringLiteral("inn"), QStringLiteral("name"),
                                      QStringLiteral("payDetails"), QStringLiteral("phone"),
                                      QStringLiteral("providerId")}));
    // The type counts, not just the emptiness: a map is saved as {}, while an empty text would be
    // saved as "".
    QCOMPARE(map.value(QStringLiteral("payDetails")).userType(), int(QMetaType::QVariantMap));
    QVERIFY(map.value(QStringLiteral("payDetails")).toMap().isEmpty());
    // The id stays a 64-bit integer even when it is 0.
    QCOMPARE(map.value(QStringLiteral("providerId")).userType(), int(QMetaType::LongLong));
}

void TestRecords::productItemFromMap_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("minorUnits");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("warned");
    // The price is counted in hundredths, so "120.5" becomes 12050. The unit is read from the key
    // "edinica".
    QTest::newRow("whole") << QVariantMap {{QStringLiteral("name"), QStringLiteral("Чай")},
                                           {QStringLiteral("price"), QStringLiteral("120.5")},
                                           {QStringLiteral("edinica"), QStringLiteral("уп.")}}
                           << "Чай" << qint64(12050) << "уп." << false;
    // A missing price gives 0 without a warning, unlike a price that cannot be read.
    QTest::newRow("no price") << QVariantMap {{QStringLiteral("name"), QStringLiteral("Чай")},
                                              {QStringLiteral("edinica"), QStringLiteral("уп.")}}
                              << "Чай" << qint64(0) << "уп." << false;
    QTest::newRow("no unit") << QVariantMap {{QStringLiteral("name"), QStringLiteral("Чай")},
                                             {QStringLiteral("price"), QStringLiteral("3")}}
                             << "Чай" << qint64(300) << "" << false;
    // The keys "unit" and "cost" are not those of the record, so it stays empty.
    QTest::newRow("other keys only") << QVariantMap {{QStringLiteral("unit"), QStringLiteral("кг")},
                                                     {QStringLiteral("cost"), QStringLiteral("3")}}
                                     << "" << qint64(0) << "" << false;
    // A JSON number is a double, and 99.99 has no exact binary form; the price must still come out
    // as exactly 9999.
    QTest::newRow("price as JSON number")
            << throughJson({{QStringLiteral("price"), 99.99}}) << "" << qint64(9999) << "" << false;
    QTest::newRow("price not a number")
            << QVariantMap {{QStringLiteral("name"), QStringLiteral("Чай")},
                            {QStringLiteral("price"), QStringLiteral("дёшево")}}
            << "Чай" << qint64(0) << "" << true;
}

void TestRecords::productItemFromMap()
{
    QFETCH(QVariantMap, map);
    QFETCH(QString, name);
    QFETCH(qint64, minorUnits);
    QFETCH(QString, unit);
    QFETCH(bool, warned);
    // The capture comes first because the warning is given while the item is being constructed.
    LogCapture log;
    const ProductItem item(map);
    QCOMPARE(item.name(), name);
    QCOMPARE(item.price().value(), minorUnits);
    QCOMPARE(item.price().scale(), 100u);
    QCOMPARE(item.unit(), unit);
    // Comparing with the flag also proves the silence: the rows without a warning fail if one is
    // logged.
    QCOMPARE(log.contains(QStringLiteral("PRICE IS NOT A NUMBER")), warned);
}

void TestRecords::supportedOfdList()
{
    const QList<OfdInfo> list = ::supportedOfdList();
    QList<quint64> inns;
    for (int i = 0; i < list.size(); ++i) {
        const OfdInfo &ofd = list.at(i);
        // Ids count from 1 without gaps and follow the position in the list.
        QCOMPARE(int(ofd.id()), i + 1);
        QVERIFY(!ofd.name().isEmpty());
        QVERIFY2(ofd.site().startsWith(QLatin1String("https://")), qPrintable(ofd.name()));
        inns << ofd.inn();
    }
    // The order is compared too. Since an id is the position plus one, an entry put in the middle
    // would shift the ids of those after it.
    QCOMPARE(inns, (QList<quint64> {7709364346, 7704211201, 9715260691, 7728699517, 7841465198,
                                    7704358518, 7729633131, 4029017981, 7605016030, 7801392271,
                                    6663003127, 2310031475}));
    QCOMPARE(list.first().name(),
             QStringLiteral("Акционерное общество Энергетические системы и коммуникации"));
}

void TestRecords::reRegistrationReasons()
{
    const QList<ReRegReason> reasons = ::reRegistrationReasons();
    QCOMPARE(reasons.size(), 16);
    quint32 all = 0;
    // Starts below 0 so that a first reason at bit 0 passes the order check.
    int previousBit = -1;
    for (const ReRegReason &reason : reasons) {
        // Checked before the shift below, which is undefined for a 32-bit value from 32 on.
        QVERIFY(reason.bit() < 32);
        // Strictly rising bits also rule out duplicates, so sixteen reasons mean sixteen different
        // bits.
        QVERIFY(int(reason.bit()) > previousBit);
        previousBit = reason.bit();
        // The 1 is unsigned so that bit 31 can be reached.
        QCOMPARE(reason.mask(), quint32(1) << reason.bit());
        QVERIFY(!reason.text().isEmpty());
        // The sum of the masks has bits 0 to 8, 15 to 20 and 31, that is 9 + 6 + 1 = 16 reasons.
        all |= reason.mask();
    }
    // Bits 9 to 14 and 21 to 30 have no reason.
    QCOMPARE(all, quint32(0x801F81FF));
    QCOMPARE(reasons.last().text(), QStringLiteral("Иные причины"));
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
