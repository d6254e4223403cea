/*
 * Checks how a full device state travels through variant maps. setMap() and toMap() work with
 * either a long or a short set of key names, chosen by a flag, and the two calls must agree on it
 * for a record to survive the trip; toWorldMap() produces a separate, smaller form with names and
 * formats of its own. Most checks build a record with fromMap() and then look at its getters or at
 * the map it writes back. They fix which keys are optional, how wide each tested integer is and
 * how sums and dates are written.
 */
#include "frtasks/fscfullstate.h"

#include <QtTest>

namespace {

// Has no milliseconds, because the text format used in the maps would lose them and the
// comparisons would fail. The fixed offset of three hours keeps the text the same whatever time
// zone the machine uses.
const QDateTime SOME_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 3 * 3600);

// Dates lie in the maps as text in this form, which carries the offset from UTC but nothing finer
// than seconds.
QString rfc(const QDateTime &dateTime)
{
    return dateTime.toString(Qt::RFC2822Date);
}

// A map with every member of the record set, in the chosen key set.
QVariantMap everyMember(bool shortKeys)
{
    // Picks one name from each pair, so both sets are built from the same values. Names such as
    // `cash`, `mode` and `payouts` are equal in the two sets, and only the differing ones show
    // whether the right set was used.
    const auto k = [shortKeys](const char *shortKey, const char *longKey) {
        return QString::fromLatin1(shortKeys ? shortKey : longKey);
    };
    QVariantMap map;
    map.insert(k("cash", "cash"), qint64(1234567));
    map.insert(k("cbNum", "cashBoxNumber"), 3);
    map.insert(k("cashier", "cashier"), 7);
    map.insert(k("cycle", "cycleNumber"), 42);
    map.insert(k("dt", "dt"), rfc(SOME_TIME));
    map.insert(k("flags", "flags"), 0x81);
    // More than 65535, so the round trip fails if this count is ever narrowed to 16 bits.
    map.insert(k("intrs", "introductions"), 70000u);
    map.insert(k("intrsSum", "introductionsSum"), qint64(500000));
    map.insert(k("mode", "mode"), 1);
    map.insert(k("sMode", "subMode"), 4);
    map.insert(k("model", "model"), 200u);
    map.insert(k("modelstr", "modelstr"), QStringLiteral("КЕССА-01-ФА"));
    map.insert(k("payouts", "payouts"), 2);
    // A negative sum, to show that the sign is kept.
    map.insert(k("payoutsSum", "payoutsSum"), qint64(-150));
    map.insert(k("sFlags", "shortFlags"), 0x12);
    map.insert(k("ver", "ver"), 3);
    map.insert(k("subver", "subver"), 9);
    map.insert(k("hnpc", "hasNotPrintedCheck"), true);
    map.insert(k("lcnum", "lastCheckNumber"), 1001);
    map.insert(k("cOp", "cycleOpened"), rfc(SOME_TIME.addSecs(-3600)));
    map.insert(k("cCl", "cycleClosed"), rfc(SOME_TIME.addSecs(60)));
    return map;
}

// Starts from a default record, so a member whose key is absent from the map shows its default
// value.
FscFullState fromMap(const QVariantMap &map, bool shortKeys)
{
    FscFullState state;
    state.setMap(map, shortKeys);
    return state;
}

} // namespace

// Several tests run once per key set and share a single table. Qt Test looks for a data slot named
// after the test, so those tests have small `_data` slots that forward to keySets_data(), which
// has no test of its own.
class TestFscFullState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keySets_data();
    void defaultRecordMap_data() { keySets_data(); }
    void defaultRecordMap();
    void everyMemberSurvivesItsMap_data() { keySets_data(); }
    void everyMemberSurvivesItsMap();
    void eachSetReadsOnlyItsOwnKeys_data();
    void eachSetReadsOnlyItsOwnKeys();
    void integersAreCutToTheirWidth_data();
    void integersAreCutToTheirWidth();
    void sumsAreHundredths();
    void optionalKeys_data();
    void optionalKeys();
    void missingCycleDatesClearEarlierOnes();
    void dateTimesLoseTheirMilliseconds();
    void valueTypesOnTheWire();
    void libraryRecordsTravelInTheirForm_data() { keySets_data(); }
    void libraryRecordsTravelInTheirForm();
    void worldMap();
    void worldMapWithRegistration();
    void worldMapBlanksLeaveKeysOut();
    void equality();
};

void TestFscFullState::keySets_data()
{
    QTest::addColumn<bool>("shortKeys");
    QTest::newRow("long keys") << false;
    QTest::newRow("short keys") << true;
}

void TestFscFullState::defaultRecordMap()
{
    QFETCH(bool, shortKeys);
    const QVariantMap map = FscFullState().toMap(shortKeys);
    // An unset date is written as empty text here, whereas the cycle dates checked next are left
    // out of the map altogether.
    QCOMPARE(map.value(QStringLiteral("dt")), QVariant(QString()));
    // Both spellings are looked for whichever set was asked for, so a key leaking in from the
    // other set is caught as well.
    for (const char *key :
         {"hnpc", "hasNotPrintedCheck", "cOp", "cycleOpened", "cCl", "cycleClosed"})
        QVERIFY2(!map.contains(QLatin1String(key)), key);
    const QStringList numbers
            = shortKeys ? QStringList {QStringLiteral("cash"),     QStringLiteral("cbNum"),
                                       QStringLiteral("cashier"),  QStringLiteral("cycle"),
                                       QStringLiteral("flags"),    QStringLiteral("intrs"),
                                       QStringLiteral("intrsSum"), QStringLiteral("mode"),
                                       QStringLiteral("sMode"),    QStringLiteral("model"),
                                       QStringLiteral("payouts"),  QStringLiteral("payoutsSum"),
                                       QStringLiteral("sFlags"),   QStringLiteral("ver"),
                                       QStringLiteral("subver"),   QStringLiteral("lcnum")}
                        : QStringList {QStringLiteral("cash"),
                                       QStringLiteral("cashBoxNumber"),
                                       QStringLiteral("cashier"),
                                       QStringLiteral("cycleNumber"),
                                       QStringLiteral("flags"),
                                       QStringLiteral("introductions"),
                                       QStringLiteral("introductionsSum"),
                                       QStringLiteral("mode"),
                                       QStringLiteral("subMode"),
                                       QStringLiteral("model"),
                                       QStringLiteral("payouts"),
                                       QStringLiteral("payoutsSum"),
                                       QStringLiteral("shortFlags"),
                                       QStringLiteral("ver"),
                                       QStringLiteral("subver"),
                                       QStringLiteral("lastCheckNumber")};
    for (const QString &key : numbers) {
        // Presence is checked before the value because a missing key would also read as 0.
        QVERIFY2(map.contains(key), qPrintable(key));
        QCOMPARE(map.value(key).toLongLong(), 0);
    }
    QCOMPARE(map.value(QStringLiteral("modelstr")), QVariant(QString()));
    // The nested status map is written even when nothing has been set in it.
    QVERIFY(map.value(QStringLiteral("fsStatus")).canConvert<QVariantMap>());
}

void TestFscFullState::everyMemberSurvivesItsMap()
{
    QFETCH(bool, shortKeys);
    const QVariantMap source = everyMember(shortKeys);
    const FscFullState state = fromMap(source, shortKeys);

    // The map holds hundredths, so 1234567 stands for 12345.67.
    QCOMPARE(state.cash(), qtkit::FixNumber(100, qint64(1234567)));
    QCOMPARE(state.cashBoxNumber(), quint16(3));
    QCOMPARE(state.cashier(), quint16(7));
    QCOMPARE(state.cycleNumber(), quint16(42));
    QCOMPARE(state.dt(), SOME_TIME);
    QCOMPARE(state.flags(), quint8(0x81));
    QCOMPARE(state.introductions(), quint32(70000));
    QCOMPARE(state.introductionsSum(), qtkit::FixNumber(100, qint64(500000)));
    QCOMPARE(state.mode(), quint8(1));
    QCOMPARE(state.subMode(), quint8(4));
    QCOMPARE(state.model(), quint32(200));
    QCOMPARE(state.modelStr(), QStringLiteral("КЕССА-01-ФА"));
    QCOMPARE(state.payouts(), quint16(2));
    QCOMPARE(state.payoutsSum(), qtkit::FixNumber(100, qint64(-150)));
    QCOMPARE(state.shortFlags(), quint8(0x12));
    QCOMPARE(state.ver(), quint8(3));
    QCOMPARE(state.subver(), quint8(9));
    QCOMPARE(state.hasNotPrintedCheck(), true);
    QCOMPARE(state.lastCheckNumber(), quint16(1001));
    QCOMPARE(state.cycleOpened(), SOME_TIME.addSecs(-3600));
    QCOMPARE(state.cycleClosed(), SOME_TIME.addSecs(60));

    const QVariantMap back = state.toMap(shortKeys);
    // Compared as text, so a change of integer type goes unnoticed here; valueTypesOnTheWire()
    // covers the types. The loop walks the source map, which means extra keys in `back`, such as
    // `fsStatus`, are not looked at.
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        QCOMPARE(back.value(it.key()).toString(), it.value().toString());
    // Reading the written map again must give an equal record, which also covers a member that is
    // written correctly but read wrongly.
    QCOMPARE(fromMap(back, shortKeys), state);
}

void TestFscFullState::eachSetReadsOnlyItsOwnKeys_data()
{
    QTest::addColumn<bool>("shortKeys");
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<int>("cycle");
    // The map holds both spellings with different numbers, so the result tells which one was read:
    // 5 for the long set and 9 for the short one. There is no fallback to the other spelling, as
    // the rows with a single foreign key give 0.
    QTest::newRow("long reads cycleNumber")
            << false
            << QVariantMap {{QStringLiteral("cycleNumber"), 5}, {QStringLiteral("cycle"), 9}} << 5;
    QTest::newRow("long ignores cycle") << false << QVariantMap {{QStringLiteral("cycle"), 9}} << 0;
    QTest::newRow("short reads cycle")
            << true
            << QVariantMap {{QStringLiteral("cycleNumber"), 5}, {QStringLiteral("cycle"), 9}} << 9;
    QTest::newRow("short ignores cycleNumber")
            << true << QVariantMap {{QStringLiteral("cycleNumber"), 5}} << 0;
}

void TestFscFullState::eachSetReadsOnlyItsOwnKeys()
{
    QFETCH(bool, shortKeys);
    QFETCH(QVariantMap, map);
    QFETCH(int, cycle);
    QCOMPARE(int(fromMap(map, shortKeys).cycleNumber()), cycle);
}

void TestFscFullState::integersAreCutToTheirWidth_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("introductions keep 32 bits")
            << "introductions" << QVariant(70000) << qint64(70000);
    // Values that are too large lose their high bits instead of stopping at the maximum: 70000 -
    // 65536 = 4464 in 16 bits, and 300 - 256 = 44 in 8 bits. One past the top wraps to 0, as 65536
    // does below.
    QTest::newRow("payouts keep 16 bits") << "payouts" << QVariant(70000) << qint64(4464);
    QTest::newRow("mode keeps 8 bits") << "mode" << QVariant(300) << qint64(44);
    QTest::newRow("sub-mode keeps 8 bits") << "subMode" << QVariant(257) << qint64(1);
    QTest::newRow("cashbox number keeps 16 bits")
            << "cashBoxNumber" << QVariant(65537) << qint64(1);
    QTest::newRow("last check keeps 16 bits") << "lastCheckNumber" << QVariant(65536) << qint64(0);
    // Text is accepted if it is a number as a whole; `x17` gives 0 rather than the digits inside
    // it.
    QTest::newRow("number as text")
            << "cycleNumber" << QVariant(QStringLiteral("17")) << qint64(17);
    QTest::newRow("text that is no number")
            << "cycleNumber" << QVariant(QStringLiteral("x17")) << qint64(0);
}

void TestFscFullState::integersAreCutToTheirWidth()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(qint64, expected);
    const FscFullState state = fromMap({{key, value}}, false);
    // Read back through the same key, so one check serves members of different types without a
    // getter for each.
    QCOMPARE(state.toMap(false).value(key).toLongLong(), expected);
}

void TestFscFullState::sumsAreHundredths()
{
    // One sum is given as an integer and the other as text, and both are taken as hundredths.
    // 12345 becomes 123.45, while 250 becomes 2.5 because the text form drops the trailing zero.
    const FscFullState state = fromMap({{QStringLiteral("cash"), 12345},
                                        {QStringLiteral("payoutsSum"), QStringLiteral("250")}},
                                       false);
    QCOMPARE(state.cash().toString(), QStringLiteral("123.45"));
    QCOMPARE(state.cash().scale(), 100u);
    QCOMPARE(state.payoutsSum().toString(), QStringLiteral("2.5"));
    // Writing turns the sum back into whole hundredths, and as a 64-bit integer even where the
    // input was text.
    QCOMPARE(state.toMap(false).value(QStringLiteral("cash")), QVariant(qint64(12345)));
    QCOMPARE(state.toMap(true).value(QStringLiteral("payoutsSum")), QVariant(qint64(250)));
}

void TestFscFullState::optionalKeys_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("keyWritten");
    // An absent key and an explicit false end in the same record, and the key is written for true
    // alone. A reader of the map has to take its absence as false.
    QTest::newRow("absent") << QVariantMap() << false << false;
    QTest::newRow("false") << QVariantMap {{QStringLiteral("hasNotPrintedCheck"), false}} << false
                           << false;
    QTest::newRow("true") << QVariantMap {{QStringLiteral("hasNotPrintedCheck"), true}} << true
                          << true;
}

void TestFscFullState::optionalKeys()
{
    QFETCH(QVariantMap, map);
    QFETCH(bool, flag);
    QFETCH(bool, keyWritten);
    const FscFullState state = fromMap(map, false);
    QCOMPARE(state.hasNotPrintedCheck(), flag);
    QCOMPARE(state.toMap(false).contains(QStringLiteral("hasNotPrintedCheck")), keyWritten);
    QCOMPARE(state.toMap(true).contains(QStringLiteral("hnpc")), keyWritten);
}

void TestFscFullState::missingCycleDatesClearEarlierOnes()
{
    FscFullState state = fromMap(everyMember(false), false);
    QVERIFY(!state.cycleOpened().isNull());
    // Called on a record that is already filled, to show that setMap() does not merge: the opening
    // date missing from the new map is cleared, not kept from the earlier one. The null check
    // above makes sure there was a date to clear.
    state.setMap({{QStringLiteral("cycleClosed"), rfc(SOME_TIME)}}, false);
    QVERIFY(state.cycleOpened().isNull());
    QCOMPARE(state.cycleClosed(), SOME_TIME);
    QVERIFY(!state.toMap(false).contains(QStringLiteral("cycleOpened")));
}

void TestFscFullState::dateTimesLoseTheirMilliseconds()
{
    // The 789 ms vanish when the date becomes text, and the time is cut rather than rounded, so
    // 9.789 seconds reads back as 9.
    const QDateTime withMs = SOME_TIME.addMSecs(789);
    const FscFullState state = fromMap({{QStringLiteral("dt"), rfc(withMs)}}, true);
    QCOMPARE(state.dt(), SOME_TIME);
}

void TestFscFullState::valueTypesOnTheWire()
{
    const QVariantMap map = fromMap(everyMember(false), false).toMap(false);
    // Sums stay 64-bit and the 16-bit cycle number is widened to int. The 32-bit counts are stored
    // as unsigned, since a large one would not fit in an int.
    QCOMPARE(map.value(QStringLiteral("cash")).userType(), int(QMetaType::LongLong));
    QCOMPARE(map.value(QStringLiteral("payoutsSum")).userType(), int(QMetaType::LongLong));
    QCOMPARE(map.value(QStringLiteral("cycleNumber")).userType(), int(QMetaType::Int));
    QCOMPARE(map.value(QStringLiteral("introductions")).userType(), int(QMetaType::UInt));
    QCOMPARE(map.value(QStringLiteral("model")).userType(), int(QMetaType::UInt));
    QCOMPARE(map.value(QStringLiteral("dt")).userType(), int(QMetaType::QString));
    QCOMPARE(map.value(QStringLiteral("hasNotPrintedCheck")).userType(), int(QMetaType::Bool));
}

void TestFscFullState::libraryRecordsTravelInTheirForm()
{
    QFETCH(bool, shortKeys);
    fiscal::RegData regData;
    regData.setRegNumeber(QStringLiteral("0000000001012345"));
    regData.setUserInn(QStringLiteral("7701234567"));
    regData.setCashBoxSerial(QStringLiteral("00106707001234"));
    regData.setModel(200);
    fiscal::FsStatus fsStatus;
    fsStatus.setFsNumber(QStringLiteral("9999078900001234"));
    fsStatus.setCycleIsOpen(true);

    // The library records have two forms of their own, which must match the key set: toMap() goes
    // with the short names, toBeutyMap() and toBeautyMap() with the long ones. The status sits
    // under `fsStatus` in both sets, so only its contents differ.
    QVariantMap map = shortKeys ? regData.toMap() : regData.toBeutyMap();
    map.insert(QStringLiteral("fsStatus"), shortKeys ? fsStatus.toMap() : fsStatus.toBeautyMap());
    // Placed beside the registration keys to show that reading those does not disturb the record's
    // own.
    map.insert(QLatin1String(shortKeys ? "cycle" : "cycleNumber"), 5);
    const FscFullState state = fromMap(map, shortKeys);
    QCOMPARE(state.regData(), regData);
    QCOMPARE(state.fsStatus(), fsStatus);
    QCOMPARE(int(state.cycleNumber()), 5);

    // The registration data lies at the top level beside the record's own keys.
    const QVariantMap back = state.toMap(shortKeys);
    const QVariantMap regMap = shortKeys ? regData.toMap() : regData.toBeutyMap();
    // Values are compared as they are, not as text, so the registration data has to keep its types
    // too.
    for (auto it = regMap.cbegin(); it != regMap.cend(); ++it)
        QCOMPARE(back.value(it.key()), it.value());
    QCOMPARE(back.value(QStringLiteral("fsStatus")).toMap(),
             shortKeys ? fsStatus.toMap() : fsStatus.toBeautyMap());
    // The other form reads nothing of it.
    QCOMPARE(fromMap(map, !shortKeys).regData(), fiscal::RegData());
}

void TestFscFullState::worldMapWithRegistration()
{
    fiscal::RegData regData;
    regData.setRegNumeber(QStringLiteral("  0000000001012345 "));
    fiscal::FsStatus fsStatus;
    fsStatus.setFsNumber(QStringLiteral("9999078900001234"));
    QVariantMap map = regData.toBeutyMap();
    map.insert(QStringLiteral("fsStatus"), fsStatus.toBeautyMap());
    const QVariantMap world = fromMap(map, false).toWorldMap();
    // The spaces around the number are trimmed for this form. Its leading zeros remain because it
    // is handled as text.
    QCOMPARE(world.value(QStringLiteral("regNo")), QVariant(QStringLiteral("0000000001012345")));
    QCOMPARE(world.value(QStringLiteral("fs")).toMap(), fsStatus.toWorld());
    // A filled status is written under `fs`, and then the `noFs` mark is left out.
    QVERIFY(!world.contains(QStringLiteral("noFs")));
}

void TestFscFullState::worldMap()
{
    const QVariantMap world = fromMap(everyMember(false), false).toWorldMap();
    // Sums are decimal text in this form, 12345.67 here, and not the whole hundredths that toMap()
    // writes.
    QCOMPARE(world.value(QStringLiteral("cash")), QVariant(QStringLiteral("12345.67")));
    QCOMPARE(world.value(QStringLiteral("cycle")), QVariant(42));
    QCOMPARE(world.value(QStringLiteral("dt")), QVariant(rfc(SOME_TIME)));
    // The two flag members go out under names found in neither key set, so this map is not meant
    // to be read back with setMap().
    QCOMPARE(world.value(QStringLiteral("aFlags")), QVariant(0x81));
    QCOMPARE(world.value(QStringLiteral("asFlags")), QVariant(0x12));
    QCOMPARE(world.value(QStringLiteral("modelstr")), QVariant(QStringLiteral("КЕССА-01-ФА")));
    QCOMPARE(world.value(QStringLiteral("hasNotPrintedCheck")), QVariant(true));
    QCOMPARE(world.value(QStringLiteral("cycleOpened")), QVariant(rfc(SOME_TIME.addSecs(-3600))));
    QCOMPARE(world.value(QStringLiteral("cycleClosed")), QVariant(rfc(SOME_TIME.addSecs(60))));
    // These members are filled in the record, so their absence comes from the form itself and not
    // from blank values.
    for (const char *key : {"cashBoxNumber", "cashier", "introductions", "payoutsSum", "mode",
                            "model", "ver", "lastCheckNumber"})
        QVERIFY2(!world.contains(QLatin1String(key)), key);
}

void TestFscFullState::worldMapBlanksLeaveKeysOut()
{
    const QVariantMap world = FscFullState().toWorldMap();
    // With nothing known about the storage, the mark `noFs` stands in place of `fs`, so a reader
    // can tell a missing status from a forgotten key.
    QCOMPARE(world.value(QStringLiteral("noFs")), QVariant(1));
    QVERIFY(!world.contains(QStringLiteral("fs")));
    QVERIFY(!world.contains(QStringLiteral("regNo")));
    QVERIFY(!world.contains(QStringLiteral("hasNotPrintedCheck")));
    QVERIFY(!world.contains(QStringLiteral("cycleOpened")));
}

void TestFscFullState::equality()
{
    const FscFullState full = fromMap(everyMember(true), true);
    FscFullState copy = full;
    QVERIFY(copy == full);
    QVariantMap changed = everyMember(true);
    // One number differs, 1002 instead of 1001, and that is enough to make the records unequal. It
    // also shows that the copy is independent: if it shared its data with `full`, both would have
    // changed and still be equal.
    changed.insert(QStringLiteral("lcnum"), 1002);
    copy.setMap(changed, true);
    QVERIFY(copy != full);
    QVERIFY(FscFullState() == FscFullState());
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in a
// source file, which is why the generated meta-object code has to be included after it.
QTEST_GUILESS_MAIN(TestFscFullState)
#include "tst_fscfullstate.moc"
