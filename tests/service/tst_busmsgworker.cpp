/*
 * Drives KovarBusMsgWorker by passing commands and objects straight to its handlers, then checks
 * the signals it emits, the tables it writes and the values it sets in the formatter. One broker
 * and one temporary table folder serve the whole run, while init() builds and starts a new worker
 * for each test and cleanup() stops it. Lambdas connected in init() append the worker's signals to
 * m_events, and the tests read that list right after the handler returns, so delivery has to be
 * synchronous. Tables, formatter values and the shared settings object live outside the worker, so
 * tests that depend on them set them up first.
 */
#include "kovarbusmsgworker.h"

#include "frtasks/fscdevicestate.h"

#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "support/fulldisk.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/vornvalueformatter.h"
#include "vorncore/zundersettingstable.h"
#include "vornframe/frprotocol.h"
#include "zunderclient/cashier.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a command the way a client would send it. The sender and receiver set here come back
// swapped in the answer, and the uid generated here comes back as the answer's parent uid, which
// is what answerForm() compares.
bus::RelaydCommand request(const QString &name, const QVariantMap &params = QVariantMap())
{
    bus::RelaydCommand command;
    command.setName(name);
    command.setParams(params);
    command.setSender(QStringLiteral("ventrix"));
    command.setReciever(QStringLiteral("zunder"));
    command.setDateTime(QDateTime::currentDateTime());
    command.setNeedAnswer(true);
    command.genUid();
    return command;
}

// Builds a named bus object. It serves both as input for doProcessObject() and as the settings
// object put into shared storage before a command runs. Publisher and storage flags are left unset
// here.
bus::RelaydObject object(const QString &name, const QVariantMap &content)
{
    bus::RelaydObject o;
    o.setName(name);
    o.setContent(content);
    o.setDateTime(QDateTime::currentDateTime());
    o.genUid();
    return o;
}

// Makes a device state with just enough data to recognise in an answer. The registration fields
// form the top level of the map, which is why fullState() finds regNumber there, while the storage
// status is nested under fsStatus. The cycle number 12 is a marker checked later.
FscFullState fullStateWith(const QString &regNumber, const QString &fsNumber)
{
    fiscal::RegData regData;
    regData.setRegNumeber(regNumber);
    fiscal::FsStatus fsStatus;
    fsStatus.setFsNumber(fsNumber);
    QVariantMap map = regData.toBeutyMap();
    map.insert(QStringLiteral("fsStatus"), fsStatus.toBeautyMap());
    map.insert(QStringLiteral("cycleNumber"), 12);
    FscFullState state;
    // Both parts of the map were produced in their beauty form, so the state is loaded from that
    // form and the tests then ask it for either form.
    state.setMap(map, false);
    return state;
}

// Produces one cashier entry in the form that the setcashiers and setcashier commands take. The
// number is narrowed to eight bits, so only values from 0 to 255 arrive unchanged; 40, used as a
// bad number below, still fits and is not altered on the way.
QVariantMap cashierMap(int number, uint password)
{
    core::Cashier cashier;
    cashier.setNumber(quint8(number));
    cashier.setPassword(password);
    cashier.setName(QStringLiteral("Кассир %1").arg(number));
    return cashier.toMap();
}

// The table files as they are on disk, by name.
QMap<QString, QByteArray> tableFiles()
{
    // Keyed by file name, so comparing two of these maps detects a file that was added or removed
    // as well as one whose bytes changed.
    QMap<QString, QByteArray> files;
    const QDir folder(core::ZunderSettingsTable::tablesPath());
    for (const QString &name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        // A file that can't be opened is left out of the map, so it would show up in a comparison
        // as missing rather than as empty.
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

} // namespace

// The message worker's handlers, called as the bus library calls them, in the worker's
// thread, with a bus to answer on.
class TestBusMsgWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each test function, and for data-driven tests
    // around each row, so rows do not share a worker or recorded events.
    void init();
    void cleanup();
    void answerForm();
    // Qt Test pairs a function with its rows by name: the slot with the _data suffix runs first,
    // and the test then runs once per row, reading the columns with QFETCH. Renaming one without
    // the other breaks the pair.
    void fullState_data();
    void fullState();
    void registrationInfo();
    void noRecieverNoAnswer();
    void settingsObjectAnnouncesSettings();
    void signalsComeBeforeTheAnswer_data();
    void signalsComeBeforeTheAnswer();
    void modelDataReachesFormatterAndBus();
    void refusedRequestsChangeNothing_data();
    void refusedRequestsChangeNothing();
    void passwordsStayOutOfTheLog();
    void badCashierListIsRefusedWhole_data();
    void badCashierListIsRefusedWhole();
    void changeThatCannotBeWrittenIsRefused_data();
    void changeThatCannotBeWrittenIsRefused();

private:
    // Every signal of the worker in the order it came: name and argument.
    QList<QPair<QString, QVariant>> m_events;
    QScopedPointer<KovarBusMsgWorker> m_worker;
    // Kept for the whole run, unlike the worker, which is replaced for each test.
    QScopedPointer<MosquittoBroker> m_broker;
    // The default folder for table files. It is deleted together with the test object, and a test
    // that switches to another folder has to point the tables back here.
    QTemporaryDir m_tables;
};

// Sets up what all tests share. A failed check here makes Qt Test skip the test functions, so none
// of them runs without a broker or a valid table folder.
void TestBusMsgWorker::initTestCase()
{
    m_broker.reset(new MosquittoBroker);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    QVERIFY(m_tables.isValid());
    // Has to come before any table is created or any worker started, so that reads and saves go to
    // the temporary folder and not to the default location.
    core::ZunderSettingsTable::setTablesPath(m_tables.path());
}

void TestBusMsgWorker::init()
{
    // The device state is global to the process; replacing it with an empty one keeps the
    // registration data of one fullState() row out of the next.
    FscDeviceState::setCurrent(FscDeviceState());
    m_events.clear();
    m_worker.reset(new KovarBusMsgWorker);
    KovarBusMsgWorker *w = m_worker.data();
    // The connections are made before doStart(), so a recorded signal emitted during the start
    // would land in m_events too. Tests that expect an exact number of events therefore also rely
    // on a quiet start. With the worker living in the test's thread, the lambdas run inside the
    // emit, which preserves the order.
    connect(w, &KovarBusMsgWorker::sendCommand, this, [this](const bus::RelaydCommand &c) {
        m_events.append({QStringLiteral("answer"), QVariant::fromValue(c)});
    });
    connect(w, &KovarBusMsgWorker::publishObject, this, [this](const bus::RelaydObject &o) {
        m_events.append({QStringLiteral("publish"), QVariant::fromValue(o)});
    });
    connect(w, &KovarBusMsgWorker::cashiersChanged, this, [this] {
        m_events.append({QStringLiteral("cashiersChanged"), {}});
    });
    connect(w, &KovarBusMsgWorker::printerSettingsChanged, this, [this] {
        m_events.append({QStringLiteral("printerSettingsChanged"), {}});
    });
    connect(w, &KovarBusMsgWorker::settingsLoaded, this, [this] {
        m_events.append({QStringLiteral("settingsLoaded"), {}});
    });
    QVERIFY(m_worker->doStart());
}

void TestBusMsgWorker::cleanup()
{
    m_worker->doStop();
    m_worker.reset();
    // Some tests store this object, and it outlives the worker. Without the removal, its passwords
    // and client id would still be there for the next test's model data command to merge.
    bus::SharedObjectsStorage().remove(QStringLiteral("settings.zunder"));
}

// Checks the envelope of an answer, using a request that needs no prepared data. The answer has
// its own uid but points to the request through the parent uid, swaps sender and receiver, and
// asks for no answer itself, so the exchange ends there.
void TestBusMsgWorker::answerForm()
{
    const bus::RelaydCommand req = request(QStringLiteral("getvornport"));
    m_worker->doProcessCommand(req);
    QCOMPARE(m_events.size(), 1);
    const auto answer = m_events.first().second.value<bus::RelaydCommand>();
    QCOMPARE(answer.name(), QStringLiteral("vornPort"));
    QCOMPARE(answer.parentUid(), req.uid());
    QVERIFY(!answer.uid().isEmpty());
    QVERIFY(answer.uid() != req.uid());
    QCOMPARE(answer.receiver(), QStringLiteral("ventrix"));
    QCOMPARE(answer.sender(), QStringLiteral("zunder"));
    QVERIFY(!answer.needAnswer());
    QVERIFY(answer.isLogged());
    // Allows a minute's difference in either direction, so a slow run does not fail on the clock.
    QVERIFY(qAbs(answer.dateTime().secsTo(QDateTime::currentDateTime())) < 60);
}

void TestBusMsgWorker::fullState_data()
{
    QTest::addColumn<QString>("regNumber");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<bool>("beauty");
    QTest::addColumn<QVariant>("answeredRegNumber");
    QTest::newRow("plain status") << "0001234567" << QVariantMap() << false
                                  << QVariant(QStringLiteral("0001234567"));
    // The parameter key is spelled "beuty" in the protocol, and the rows use it as it stands.
    // Without the key, the plain form is expected, as in the first row.
    QTest::newRow("beuty true") << "0001234567" << QVariantMap {{QStringLiteral("beuty"), true}}
                                << true << QVariant(QStringLiteral("0001234567"));
    // The flag may also arrive as the text "true", which has to count the same as the boolean.
    QTest::newRow("beuty as text")
            << "1" << QVariantMap {{QStringLiteral("beuty"), QStringLiteral("true")}} << true
            << QVariant(QStringLiteral("1"));
    QTest::newRow("beuty false") << "1" << QVariantMap {{QStringLiteral("beuty"), false}} << false
                                 << QVariant(QStringLiteral("1"));
    // Spaces around the number are dropped in the answer: "  77  " becomes "77". A number made
    // only of spaces would trim to nothing, and the next row expects it to come back untouched.
    QTest::newRow("number trimmed")
            << "  77  " << QVariantMap() << false << QVariant(QStringLiteral("77"));
    // The registration data's own key stays as it is.
    QTest::newRow("blank number is not replaced")
            << "   " << QVariantMap() << false << QVariant(QStringLiteral("   "));
}

void TestBusMsgWorker::fullState()
{
    QFETCH(QString, regNumber);
    QFETCH(QVariantMap, params);
    QFETCH(bool, beauty);
    QFETCH(QVariant, answeredRegNumber);
    const FscFullState state = fullStateWith(regNumber, QStringLiteral("9999078900001234"));
    // The worker answers from the global device state, so the state has to be in place before the
    // command is processed.
    FscDeviceState::snapshot().setFullState(state);

    m_worker->doProcessCommand(request(QStringLiteral("getfullstate"), params));
    QCOMPARE(m_events.size(), 1);
    const auto answer = m_events.first().second.value<bus::RelaydCommand>();
    QCOMPARE(answer.name(), QStringLiteral("zunderFullState"));
    const QVariantMap answered = answer.params();
    // The beauty flag decides the form of the nested status only in this check; the registration
    // number and the cycle number are expected under the same keys in both forms.
    QCOMPARE(answered.value(QStringLiteral("fsStatus")).toMap(),
             beauty ? state.fsStatus().toBeautyMap() : state.fsStatus().toMap());
    QCOMPARE(answered.value(QStringLiteral("regNumber")), answeredRegNumber);
    QCOMPARE(answered.value(QStringLiteral("cycleNumber")).toInt(), 12);
}

// The request name is in mixed case here and in lower case in noRecieverNoAnswer(), so names have
// to be matched regardless of case. The answer carries the registration data alone, in its plain
// form, under the general answer name.
void TestBusMsgWorker::registrationInfo()
{
    const FscFullState state = fullStateWith(QStringLiteral("0001234567"), QString());
    FscDeviceState::snapshot().setFullState(state);
    m_worker->doProcessCommand(request(QStringLiteral("GetRegistrationInfo")));
    QCOMPARE(m_events.size(), 1);
    const auto answer = m_events.first().second.value<bus::RelaydCommand>();
    QCOMPARE(answer.name(), QStringLiteral("zunderCmdAnswer"));
    QCOMPARE(answer.params(), state.regData().toMap());
}

void TestBusMsgWorker::noRecieverNoAnswer()
{
    // Stops the worker early, so the commands below reach handlers with no running bus behind them
    // and must emit nothing. cleanup() stops the same worker again, so doStop() has to tolerate a
    // second call.
    m_worker->doStop();
    for (const char *name :
         {"getfullstate", "getregistrationinfo", "xreport", "getvornport", "getprintersettings"})
        m_worker->doProcessCommand(request(QString::fromLatin1(name)));
    QVERIFY(m_events.isEmpty());
}

void TestBusMsgWorker::settingsObjectAnnouncesSettings()
{
    // The signal depends on the object's name and not on its content: the empty object and the one
    // with a key each give one settingsLoaded, and settings.other gives none, hence two events
    // from three objects.
    m_worker->doProcessObject(object(QStringLiteral("settings.zunder"), {}));
    m_worker->doProcessObject(
            object(QStringLiteral("settings.zunder"), {{QStringLiteral("a"), 1}}));
    m_worker->doProcessObject(object(QStringLiteral("settings.other"), {}));
    QCOMPARE(m_events.size(), 2);
    QCOMPARE(m_events.at(0).first, QStringLiteral("settingsLoaded"));
    QCOMPARE(m_events.at(1).first, QStringLiteral("settingsLoaded"));
}

void TestBusMsgWorker::signalsComeBeforeTheAnswer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("signal");
    // States whether the answer may be logged. The cashier rows expect false, even for the empty
    // list, and the printer settings expect true.
    QTest::addColumn<bool>("logged");
    const QVariantMap cashier {{QStringLiteral("number"), 1},
                               {QStringLiteral("name"), QStringLiteral("Иванов")},
                               {QStringLiteral("inn"), QStringLiteral("")},
                               {QStringLiteral("password"), 30}};
    QTest::newRow("setcashiers") << "setcashiers"
                                 << QVariantMap {{QStringLiteral("cashiers"),
                                                  QVariantList {cashier}}}
                                 << "cashiersChanged" << false;
    // An empty list is a valid request, unlike a list with a bad entry: it still announces a
    // change and is answered.
    QTest::newRow("setcashiers empty")
            << "setcashiers" << QVariantMap {{QStringLiteral("cashiers"), QVariantList()}}
            << "cashiersChanged" << false;
    QTest::newRow("setcashier") << "setcashier" << cashier << "cashiersChanged" << false;
    QTest::newRow("setprintersettings")
            << "setprintersettings"
            << QVariantMap {{QStringLiteral("type"), 2},
                            {QStringLiteral("portName"), QStringLiteral("/dev/ttyS0")},
                            {QStringLiteral("baudrate"), 9600},
                            {QStringLiteral("symbolsPerLine"), 42},
                            {QStringLiteral("emptyStringsEtEnd"), 0}}
            << "printerSettingsChanged" << true;
}

void TestBusMsgWorker::signalsComeBeforeTheAnswer()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, params);
    QFETCH(QString, signal);
    QFETCH(bool, logged);
    m_worker->doProcessCommand(request(name, params));
    // Exactly two events means one change signal and one answer, with nothing published. The
    // signal has to come first, so that whoever gets the answer can count on the change having
    // been announced inside the process.
    QCOMPARE(m_events.size(), 2);
    QCOMPARE(m_events.at(0).first, signal);
    QCOMPARE(m_events.at(1).first, QStringLiteral("answer"));
    QCOMPARE(m_events.at(1).second.value<bus::RelaydCommand>().isLogged(), logged);
}

void TestBusMsgWorker::modelDataReachesFormatterAndBus()
{
    // Gives the worker existing settings to merge into. The two keys stored here are not part of
    // the request and have to reappear in the published object, which shows that the handler adds
    // to the settings instead of replacing them.
    bus::SharedObjectsStorage().store(
            object(QStringLiteral("settings.zunder"),
                   {{QStringLiteral("remoteCashierPsw"), QStringLiteral("pw")},
                    {QStringLiteral("fsClientId"), QStringLiteral("c1")}}));
    const QVariantMap params {{QStringLiteral("model"), 300},
                              {QStringLiteral("name"), QStringLiteral("Касса")},
                              {QStringLiteral("ver"), QStringLiteral("0102030405")}};
    m_worker->doProcessCommand(request(QStringLiteral("SetVornModelData"), params));

    // The formatter holds the model in one byte, so 300 becomes 300 - 256 = 44. The published
    // settings below keep the full 300, so the narrowing must not happen before the object is
    // built.
    QCOMPARE(core::VornValueFormatter::kktModel(), uchar(44));
    QCOMPARE(core::VornValueFormatter::kktName(), QStringLiteral("Касса"));
    QCOMPARE(core::VornValueFormatter::kktVersion(), QStringLiteral("0102030405"));

    QCOMPARE(m_events.size(), 2);
    QCOMPARE(m_events.at(0).first, QStringLiteral("publish"));
    const auto published = m_events.at(0).second.value<bus::RelaydObject>();
    QCOMPARE(published.name(), QStringLiteral("settings.zunder"));
    QCOMPARE(published.publisher(), QStringLiteral("zunder"));
    // The published object must be stored and permanent so that the settings persist on the bus,
    // and must stay out of the log because its content includes remoteCashierPsw.
    QVERIFY(published.isStored());
    QVERIFY(published.isPermanent());
    QVERIFY(!published.isLogged());
    QCOMPARE(published.content().value(QStringLiteral("vornKktModel")).toInt(), 300);
    QCOMPARE(published.content().value(QStringLiteral("vornKKtName")).toString(),
             QStringLiteral("Касса"));
    QCOMPARE(published.content().value(QStringLiteral("vornKKtVersion")).toString(),
             QStringLiteral("0102030405"));
    QCOMPARE(published.content().value(QStringLiteral("fsClientId")).toString(),
             QStringLiteral("c1"));
    QCOMPARE(published.content().value(QStringLiteral("remoteCashierPsw")).toString(),
             QStringLiteral("pw"));

    const auto answer = m_events.at(1).second.value<bus::RelaydCommand>();
    QCOMPARE(answer.name(), QStringLiteral("modelData"));
    // A successful request is answered with its own parameters, so the model comes back as 300 and
    // not as the narrowed 44.
    QCOMPARE(answer.params(), params);
}

void TestBusMsgWorker::refusedRequestsChangeNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("answerName");
    QTest::newRow("port missing") << "setvornport" << QVariantMap() << "vornPort";
    // The port rows sit just outside the valid range of 1 to 65535. In a 16-bit field 65536 would
    // turn into 0 and -1 into 65535, so the check has to be made on the wide value before it is
    // narrowed.
    QTest::newRow("port 0") << "setvornport" << QVariantMap {{QStringLiteral("port"), 0}}
                            << "vornPort";
    QTest::newRow("port 65536") << "setvornport" << QVariantMap {{QStringLiteral("port"), 65536}}
                                << "vornPort";
    QTest::newRow("port negative")
            << "setvornport" << QVariantMap {{QStringLiteral("port"), -1}} << "vornPort";
    QTest::newRow("model data missing") << "setvornmodeldata" << QVariantMap() << "modelData";
    // The model given here is 1, while the test sets the formatter to 7 beforehand. Applying the
    // model before noticing that the name is missing would therefore be visible.
    QTest::newRow("model data without name")
            << "setvornmodeldata"
            << QVariantMap {{QStringLiteral("model"), 1},
                            {QStringLiteral("ver"), QStringLiteral("0001000001")}}
            << "modelData";
}

void TestBusMsgWorker::refusedRequestsChangeNothing()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, params);
    QFETCH(QString, answerName);
    // Puts known values in place, port 3333 on disk and model 7 in the formatter, so that
    // "unchanged" can be told apart from a default or from what an earlier test left behind.
    core::FrTypeAndModes table;
    table.refresh();
    QVERIFY(table.setValue(1, core::FrTypeAndModes::TcpPort, 3333u));
    QVERIFY(table.save());
    core::VornValueFormatter::setKktModel(7);

    m_worker->doProcessCommand(request(name, params));
    // One event means the refusal alone: a publish before the answer would make it two.
    QCOMPARE(m_events.size(), 1);
    const auto answer = m_events.first().second.value<bus::RelaydCommand>();
    QCOMPARE(answer.name(), answerName);
    const QVariantMap message = answer.params().value(QStringLiteral("message")).toMap();
    QCOMPARE(message.value(QStringLiteral("result")).toInt(), int(FrResult::WrongFormat));
    QVERIFY(!message.value(QStringLiteral("resultDescription")).toString().isEmpty());

    // A separate table object, refreshed after the command, shows what is stored and not what the
    // first object still holds in memory.
    core::FrTypeAndModes after;
    after.refresh();
    QCOMPARE(after.tcpPort(), quint16(3333));
    QCOMPARE(core::VornValueFormatter::kktModel(), uchar(7));
}

void TestBusMsgWorker::passwordsStayOutOfTheLog()
{
    // Has to exist before the commands run, since it is what collects the messages searched at the
    // end.
    LogCapture log;
    // The first password gets into play through the stored settings, which the model data command
    // reads and publishes again. The second, 918273, comes in the request itself.
    bus::SharedObjectsStorage().store(
            object(QStringLiteral("settings.zunder"),
                   {{QStringLiteral("remoteCashierPsw"), QStringLiteral("Pa55word-1")}}));
    m_worker->doProcessCommand(
            request(QStringLiteral("setcashiers"),
                    {{QStringLiteral("cashiers"),
                      QVariantList {QVariantMap {{QStringLiteral("number"), 2},
                                                 {QStringLiteral("name"), QStringLiteral("B")},
                                                 {QStringLiteral("password"), 918273}}}}}));
    m_worker->doProcessCommand(request(QStringLiteral("setvornmodeldata"),
                                       {{QStringLiteral("model"), 1},
                                        {QStringLiteral("name"), QStringLiteral("n")},
                                        {QStringLiteral("ver"), QStringLiteral("0001000001")}}));
    // Sends the same command without parameters, so that the refusal path is searched for
    // passwords as well as the successful one.
    m_worker->doProcessCommand(request(QStringLiteral("setvornmodeldata"), {}));
    // Guards against an empty success: if the worker had done nothing, the log would hold no
    // password either.
    QVERIFY(!m_events.isEmpty());
    const QString all = log.messages().join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QStringLiteral("Pa55word-1")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("918273")), qPrintable(all));
}

void TestBusMsgWorker::badCashierListIsRefusedWhole_data()
{
    QTest::addColumn<QVariantList>("cashiers");
    // Three kinds of malformed entry: text and a number where a map is expected, and a map whose
    // cashier number is not numeric.
    QTest::newRow("every entry malformed")
            << QVariantList {QStringLiteral("Иванов"), 42,
                             QVariantMap {{QStringLiteral("number"), QStringLiteral("first")}}};
    // The bad entry, number 40, stands between two good ones. A handler that saved entries as it
    // went would already have written cashier 2 before reaching it, and one that skipped bad
    // entries would write 2 and 3.
    QTest::newRow("one bad among good")
            << QVariantList {cashierMap(2, 2222), cashierMap(40, 4040), cashierMap(3, 3333)};
    // 123456789 fits easily into an unsigned 32-bit integer, so the refusal has to come from a
    // check on the password's length and not from a failed conversion.
    QTest::newRow("a password too long") << QVariantList {cashierMap(2, 123456789)};
}

void TestBusMsgWorker::badCashierListIsRefusedWhole()
{
    QFETCH(QVariantList, cashiers);
    {
        // Saves one good cashier first, so there is a list to lose. The block ends the table
        // object's life before the worker handles the request, leaving the saved file as the
        // reference.
        core::FrPasswords passwords;
        QVERIFY(passwords.setCashisrsList({cashierMap(1, 1111)}));
        QVERIFY(passwords.save());
    }
    const QMap<QString, QByteArray> before = tableFiles();

    m_worker->doProcessCommand(
            request(QStringLiteral("setcashiers"), {{QStringLiteral("cashiers"), cashiers}}));

    // The refusal alone: no cashiers to republish, nothing written.
    QCOMPARE(m_events.size(), 1);
    const auto answer = m_events.first().second.value<bus::RelaydCommand>();
    QCOMPARE(answer.name(), QStringLiteral("cashiers"));
    QCOMPARE(answer.params()
                     .value(QStringLiteral("message"))
                     .toMap()
                     .value(QStringLiteral("result"))
                     .toInt(),
             int(FrResult::WrongFormat));
    // Compares the bytes of the whole folder, so even a rewrite that kept the old cashier but
    // altered something else would fail.
    QCOMPARE(tableFiles(), before);
    const core::FrPasswords stored;
    QVERIFY(stored.cashierByPassword(1111).isValid());
    QVERIFY(!stored.cashierByPassword(58).isValid());
}

// The requests here are well formed, for example port 4444 within the range, so a refusal can only
// come from the failed write. That is why the test expects StorageError and not WrongFormat.
void TestBusMsgWorker::changeThatCannotBeWrittenIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("answerName");
    QTest::newRow("setcashiers") << "setcashiers"
                                 << QVariantMap {{QStringLiteral("cashiers"),
                                                  QVariantList {cashierMap(2, 2222)}}}
                                 << "cashiers";
    QTest::newRow("setcashier") << "setcashier" << cashierMap(2, 2222) << "cashier";
    QTest::newRow("setdiscounts") << "setdiscounts"
                                  << QVariantMap {{QStringLiteral("discounts"),
                                                   QVariantList {QVariantMap {
                                                           {QStringLiteral("name"),
                                                            QStringLiteral("Скидка")}}}}}
                                  << "discounts";
    QTest::newRow("setsections") << "setsections"
                                 << QVariantMap {{QStringLiteral("sections"),
                                                  QVariantList {
                                                          QVariantMap {{QStringLiteral("name"),
                                                                        QStringLiteral("Хлеб")}}}}}
                                 << "sections";
    QTest::newRow("setvornport") << "setvornport" << QVariantMap {{QStringLiteral("port"), 4444}}
                                 << "vornPort";
    QTest::newRow("setprintersettings")
            << "setprintersettings"
            << QVariantMap {{QStringLiteral("type"), 2},
                            {QStringLiteral("portName"), QStringLiteral("/dev/ttyS3")},
                            {QStringLiteral("baudrate"), 115200}}
            << "printerSettings";
}

void TestBusMsgWorker::changeThatCannotBeWrittenIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, params);
    QFETCH(QString, answerName);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Declared after the folder and so destroyed before it, which means the folder still exists
    // while the disk helper is being torn down.
    FullDisk disk(folder.path());
    core::ZunderSettingsTable::setTablesPath(folder.path());
    // Every table on disk before the disk fills up.
    const auto store = [](core::ZunderSettingsTable &&table) {
        return table.setValue(1, 1, table.getValue(1, 1)) && table.save();
    };
    QVERIFY(store(core::FrPasswords()) && store(core::FrTypeAndModes())
            && store(core::FrDiscountsTable()) && store(core::FrSectionsTable()));
    // Taken once the tables exist and before the space runs out, so it is the state that a refused
    // change has to leave behind.
    const QMap<QString, QByteArray> before = tableFiles();
    QVERIFY2(disk.fill(), qPrintable(disk.errorString()));

    m_worker->doProcessCommand(request(name, params));

    // Looks at the last event and not at a fixed count, since the rows cover different commands;
    // what matters is that the answer closes the sequence. For cashiers, the loop below also rules
    // out announcing a change that was not stored.
    QCOMPARE(m_events.constLast().first, QStringLiteral("answer"));
    const auto answer = m_events.constLast().second.value<bus::RelaydCommand>();
    QCOMPARE(answer.name(), answerName);
    QCOMPARE(answer.params()
                     .value(QStringLiteral("message"))
                     .toMap()
                     .value(QStringLiteral("result"))
                     .toInt(),
             int(FrResult::StorageError));
    for (const auto &event : qAsConst(m_events))
        QVERIFY(event.first != QLatin1String("cashiersChanged"));
    // Room is made before the folder is read again, so both snapshots are taken without the filled
    // disk. The comparison also covers file names, so a leftover partial file would be noticed.
    QVERIFY(disk.makeRoom());
    QCOMPARE(tableFiles(), before);
    // The local folder is deleted when this method returns, so the tables go back to the shared
    // one for the tests and rows that follow.
    core::ZunderSettingsTable::setTablesPath(m_tables.path());
}

// Provides main() with a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestBusMsgWorker)
#include "tst_busmsgworker.moc"
