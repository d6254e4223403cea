/*
 * Runs the service as a process of its own against a real broker and a temporary profile, and
 * checks what it answers and publishes. initTestCase() brings up broker, service and peer in that
 * order, and the tests then share this one service, so what one test stores is still there for the
 * next. m_api serves where typed values matter, m_peer where the raw answer counts: its name,
 * flags and parameters. Objects that the service publishes are read back by loadFromBus(), mostly
 * in a polling loop, since they may appear later than the answer.
 */
#include "buspeer.h"
#include "kovarprocess.h"

#include "relayd/relaydobject.h"
#include "relayd/relaydqueryhandler.h"
#include "slipprint/printservicesettings.h"
#include "support/answerprobe.h"
#include "support/mosquittobroker.h"
#include "taxpapers/checkdiscount.h"
#include "taxpapers/regdata.h"
#include "vornframe/frprotocol.h"
#include "zunderclient/cashier.h"
#include "zunderclient/frprintersettings.h"
#include "zunderclient/ofdsettings.h"
#include "zunderclient/section.h"
#include "zunderclient/zunderexternalapi.h"
#include "zunderclient/zunderfullstate.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Compared as a whole with the text in the answer, so a change of wording in the service has to be
// made here too.
const char UNSUPPORTED_TEXT[] = "Данная модель ККТ не может выполнить команду";

// Reads the result code inside the "message" map of an answer. A missing key gives -1, because
// toInt() on a missing value would give 0 and look like a real code.
int resultOf(const bus::RelaydCommand &answer)
{
    const QVariantMap message = answer.params().value(QStringLiteral("message")).toMap();
    return message.contains(QStringLiteral("result"))
                   ? message.value(QStringLiteral("result")).toInt()
                   : -1;
}

core::Cashier cashier(quint8 number, const QString &name, uint password)
{
    core::Cashier c;
    c.setNumber(number);
    c.setName(name);
    c.setPassword(password);
    return c;
}

} // namespace

// Every command the service answers on the bus, asked by a real peer: the fiscal
// core's client library where it has the call, plain commands elsewhere.
class TestBusCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the slots in the order of their declaration. As the service keeps its tables
    // between them, a new test that stores something can affect those declared after it.
    void initTestCase();
    void cleanupTestCase();
    void unsupportedCommands_data();
    void unsupportedCommands();
    void unsupportedThroughTheClient();
    void namesThatAreNotOurs_data();
    void namesThatAreNotOurs();
    void fullState_data();
    void fullState();
    void registrationInfo();
    void cashiers();
    void oneCashier();
    void emptyCashierListChangesNothing();
    void sectionsAndDiscounts();
    void emptyListsChangeNothing();
    void printerSettings_data();
    void printerSettings();
    void vornPort();
    void badVornPortIsRefused_data();
    void badVornPortIsRefused();
    void modelData();
    void incompleteModelDataIsRefused_data();
    void incompleteModelDataIsRefused();

private:
    // Reads an object as the broker holds it now; an empty object means that it could not be
    // loaded.
    bus::RelaydObject loadFromBus(const QString &name);

    // Members are destroyed in reverse order, so the client library and the peer go before the
    // service, and the broker goes last.
    QScopedPointer<MosquittoBroker> m_broker;
    QTemporaryDir m_profile;
    QScopedPointer<KovarProcess> m_kovar;
    QScopedPointer<BusPeer> m_peer;
    QScopedPointer<core::ZunderExternalApi> m_api;
};

void TestBusCommands::initTestCase()
{
    // The broker comes first, because the service and the peer both connect to it.
    m_broker.reset(new MosquittoBroker);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    QVERIFY(m_profile.isValid());
    // The service works in the temporary folder, so each run starts with empty tables and leaves
    // the user's own profile alone.
    m_kovar.reset(new KovarProcess(m_profile.path()));
    QVERIFY(m_kovar->start());
    // A started process is not yet a working service; the log line tells that its workers are
    // running.
    QVERIFY2(m_kovar->waitForLog(KovarProcess::WORKERS_STARTED), qPrintable(m_kovar->log()));

    m_peer.reset(new BusPeer(QStringLiteral("ventrix")));
    QVERIFY(m_peer->start());
    m_api.reset(new core::ZunderExternalApi(QStringLiteral("ventrix")));
    // Joins the client library to the peer's connection, so that m_api calls and plain requests
    // come from the same bus name.
    m_peer->serve(m_api.data());
    // The peer's own workers connect in their threads: wait until commands get through.
    QVERIFY(sendUntilAnswered([this] { return m_peer->send(QStringLiteral("getvornport")); },
                              60000));
}

void TestBusCommands::cleanupTestCase()
{
    // The library goes before the peer that serves it, and both go before the service is stopped.
    m_api.reset();
    m_peer.reset();
    // Null when initTestCase() failed before it created the service; the cleanup runs in that case
    // too.
    if (m_kovar) {
        // The service must take the request to terminate and end in order: the exit code has to be
        // 0.
        m_kovar->process().terminate();
        QVERIFY(m_kovar->waitForFinished());
        QCOMPARE(m_kovar->process().exitCode(), 0);
        // The log is searched after the process has ended, so that messages written on shutdown
        // count too. "Pa55" is the password that modelData() puts into the settings.
        QVERIFY2(!m_kovar->log().contains(QStringLiteral("Pa55")), "a password reached the log");
    }
}

bus::RelaydObject TestBusCommands::loadFromBus(const QString &name)
{
    // Opens a connection of its own for the one query, under a name different from the peer's, and
    // closes it on return.
    bus::RelaydQueryHandler handler(QStringLiteral("ventrix.loader"));
    bus::RelaydObject object;
    // Failure to open and failure to load give the same empty object. The polling callers just try
    // again.
    if (!handler.open() || !handler.loadObject(name, object))
        return bus::RelaydObject();
    return object;
}

void TestBusCommands::unsupportedCommands_data()
{
    QTest::addColumn<QString>("name");
    // The last two names repeat earlier ones in capitals: upper and lower case make no difference
    // to the service.
    for (const char *name :
         {"getfiscaldoc", "postfiscalcheck", "xreport",          "opencycle",      "closecycle",
          "calcreport",   "printsimpletext", "reprintlastcheck", "getofdsettings", "setofdsettings",
          "activate",     "printreport",     "payout",           "introduction",   "closefs",
          "cleandebugfs", "posttestcheck",   "getmodeldata",     "setmodeldata",   "XReport",
          "ACTIVATE"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A command that the service knows but cannot carry out still gets a full answer, with a code and
// a text, so the sender is not left waiting.
void TestBusCommands::unsupportedCommands()
{
    QFETCH(QString, name);
    // The parameter means nothing to these commands; it must not change the answer.
    const bus::RelaydCommand answer = m_peer->request(name, {{QStringLiteral("any"), 1}});
    // Taken after the exchange, as it returns the command just sent, with the uid that the answer
    // has to name.
    const bus::RelaydCommand request = m_peer->lastRequest();
    QCOMPARE(answer.name(), QStringLiteral("zunderCmdAnswer"));
    // The same code for each of the names, whatever the command would do elsewhere.
    QCOMPARE(resultOf(answer), 0x7A);
    QCOMPARE(answer.params()
                     .value(QStringLiteral("message"))
                     .toMap()
                     .value(QStringLiteral("resultDescription"))
                     .toString(),
             QString::fromUtf8(UNSUPPORTED_TEXT));
    // The sender matches answers to requests by parentUid, while the answer needs a uid of its
    // own.
    QCOMPARE(answer.parentUid(), request.uid());
    QVERIFY(answer.uid() != request.uid());
    QCOMPARE(answer.receiver(), QStringLiteral("ventrix"));
    QCOMPARE(answer.sender(), QStringLiteral("zunder"));
    // An answer that itself asked for an answer could set off an endless exchange.
    QVERIFY(!answer.needAnswer());
    QVERIFY(answer.isLogged());
}

// The same refusal seen through the client library: the call returns false and hands out the code
// and the text.
void TestBusCommands::unsupportedThroughTheClient()
{
    // Starts at 0, so that 0x7A below must have come from the answer.
    int code = 0;
    QString text;
    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties;
    QVERIFY(!m_api->activate(cashier(1, QStringLiteral("Кассир"), 1), false, properties, code,
                             text));
    QCOMPARE(code, 0x7A);
    QCOMPARE(text, QString::fromUtf8(UNSUPPORTED_TEXT));
    core::OfdSettings ofd;
    // This call has no place for a code; the return value alone tells of the refusal.
    QVERIFY(!m_api->getOfdSettings(ofd));
}

void TestBusCommands::namesThatAreNotOurs_data()
{
    QTest::addColumn<QString>("name");
    // Blanks around a name are not trimmed, unlike the difference in case, which is ignored. Such
    // a name counts as unknown.
    QTest::newRow("leading blank") << " getfullstate";
    QTest::newRow("trailing blank") << "getvornport ";
    QTest::newRow("unknown") << "get_full_state";
}

void TestBusCommands::namesThatAreNotOurs()
{
    QFETCH(QString, name);
    // An empty name stands for no answer at all. The wait is cut to one second, as waiting is what
    // this test expects to do.
    QVERIFY(m_peer->request(name, {}, 1000).name().isEmpty());
    // The service goes on answering.
    QCOMPARE(m_peer->request(QStringLiteral("getvornport")).name(), QStringLiteral("vornPort"));
}

// The third column is a key found in one of the two forms of the status: "fn" in the plain one,
// "fsNumber" in the descriptive one. The parameter "beuty" selects the form, and leaving it out is
// the same as false.
void TestBusCommands::fullState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("fsStatusKey");
    QTest::newRow("no params: plain status") << "getfullstate" << QVariantMap() << "fn";
    QTest::newRow("beuty false: plain status")
            << "getfullstate" << QVariantMap {{QStringLiteral("beuty"), false}} << "fn";
    QTest::newRow("beuty true: descriptive status")
            << "getfullstate" << QVariantMap {{QStringLiteral("beuty"), true}} << "fsNumber";
    // Case is ignored for supported commands as well.
    QTest::newRow("capitals") << "GetFullState" << QVariantMap() << "fn";
}

void TestBusCommands::fullState()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, params);
    QFETCH(QString, fsStatusKey);
    const bus::RelaydCommand answer = m_peer->request(name, params);
    QCOMPARE(answer.name(), QStringLiteral("zunderFullState"));
    const QVariantMap state = answer.params();
    // On failure the whole answer is printed, since the missing key alone would not tell which
    // form came.
    QVERIFY2(state.value(QStringLiteral("fsStatus")).toMap().contains(fsStatusKey),
             qPrintable(QString::fromUtf8(answer.toJson())));
    QVERIFY(state.contains(QStringLiteral("cycleNumber")));
    QCOMPARE(state.value(QStringLiteral("dt")), QVariant(QString()));
    // No registration yet: no registration number.
    QCOMPARE(state.value(QStringLiteral("regNumber")).toString(), QString());

    // The library must be able to read the same state, not just receive it.
    core::ZunderFullState viaClient;
    QVERIFY(m_api->getFullZunderState(viaClient));
}

// Without a registration the service still answers with the full set of fields, all at their
// defaults.
void TestBusCommands::registrationInfo()
{
    const bus::RelaydCommand answer = m_peer->request(QStringLiteral("getregistrationinfo"));
    QCOMPARE(answer.name(), QStringLiteral("zunderCmdAnswer"));
    fiscal::RegData data;
    data.setMap(answer.params());
    // An empty map would also read as default data, so the check for "rn" below is needed to show
    // that the fields were really sent.
    QCOMPARE(data, fiscal::RegData());
    QVERIFY(answer.params().contains(QStringLiteral("rn")));
}

// Writes two cashiers and follows them to three places: the library's read, the raw answer and the
// object on the bus.
void TestBusCommands::cashiers()
{
    const QList<core::Cashier> wanted {cashier(1, QStringLiteral("Иванов"), 1111),
                                       cashier(2, QStringLiteral("Петров"), 2222)};
    QVERIFY(m_api->setCashiers(wanted));
    QList<core::Cashier> read;
    QVERIFY(m_api->getCashiers(read));
    // At least two, since the table may hold more entries than were written; the first two are the
    // ones checked.
    QVERIFY(read.size() >= 2);
    QCOMPARE(read.at(0).name(), QStringLiteral("Иванов"));
    QCOMPARE(read.at(1).password(), 2222u);

    // Asked again as a plain command, because the library returns the cashiers without the flags
    // of the answer.
    const bus::RelaydCommand answer = m_peer->request(QStringLiteral("getcashiers"));
    QCOMPARE(answer.name(), QStringLiteral("cashiers"));
    QVERIFY2(!answer.isLogged(), "cashiers carry passwords");

    // The cashiers object follows the table.
    QVERIFY(QTest::qWaitFor(
            [this] {
                // A failed load gives an empty list here, which counts as not yet there and leads
                // to another try.
                const QVariantList list = loadFromBus(QStringLiteral("zunder.cashiers"))
                                                  .content()
                                                  .value(QStringLiteral("cashiers"))
                                                  .toList();
                return !list.isEmpty()
                       && list.first().toMap().value(QStringLiteral("name"))
                                  == QStringLiteral("Иванов");
            },
            5000));
    // The object carries the same passwords as the answer, so it has to be kept out of the log
    // too.
    QVERIFY(!loadFromBus(QStringLiteral("zunder.cashiers")).isLogged());
}

// Stores a single cashier by number and gets the stored record back under the name "cashier", not
// "cashiers".
void TestBusCommands::oneCashier()
{
    const bus::RelaydCommand answer = m_peer->request(
            QStringLiteral("setcashier"), cashier(3, QStringLiteral("Сидоров"), 3333).toMap());
    QCOMPARE(answer.name(), QStringLiteral("cashier"));
    // The answer repeats the password and therefore must not be logged.
    QVERIFY(!answer.isLogged());
    core::Cashier stored;
    stored.setMap(answer.params());
    QCOMPARE(stored.number(), quint8(3));
    QCOMPARE(stored.name(), QStringLiteral("Сидоров"));
    QCOMPARE(stored.password(), 3333u);

    QList<core::Cashier> read;
    QVERIFY(m_api->getCashiers(read));
    // Looks for number and name anywhere in the list, so the test does not depend on the position
    // or on what other tests stored.
    const bool found = std::any_of(read.cbegin(), read.cend(), [](const core::Cashier &c) {
        return c.number() == 3 && c.name() == QStringLiteral("Сидоров");
    });
    QVERIFY(found);
}

// An empty list is not taken as an order to delete the cashiers. The answer holds the list as it
// stands, unlike setsections and setdiscounts, which send the empty list back.
void TestBusCommands::emptyCashierListChangesNothing()
{
    QList<core::Cashier> before;
    QVERIFY(m_api->getCashiers(before));
    const bus::RelaydCommand answer = m_peer->request(
            QStringLiteral("setcashiers"), {{QStringLiteral("cashiers"), QVariantList()}});
    QCOMPARE(answer.name(), QStringLiteral("cashiers"));
    // The size of the stored list, not 0, although an empty list was sent.
    QCOMPARE(answer.params().value(QStringLiteral("cashiers")).toList().size(), before.size());
    QList<core::Cashier> after;
    QVERIFY(m_api->getCashiers(after));
    QCOMPARE(after, before);
}

// Sections are compared whole and by position: the first one sent must be the first one read.
void TestBusCommands::sectionsAndDiscounts()
{
    const QList<core::Section> sections {
            core::Section(fiscal::TaxRateNone, QStringLiteral("Бакалея")),
            core::Section(fiscal::TaxRateNone, QStringLiteral("Молоко"))};
    QVERIFY(m_api->setSections(sections));
    QList<core::Section> readSections;
    QVERIFY(m_api->getSections(readSections));
    // The table may return more sections than were written.
    QVERIFY(readSections.size() >= 2);
    QCOMPARE(readSections.at(0), sections.at(0));
    QCOMPARE(readSections.at(1), sections.at(1));

    fiscal::CheckDiscount discount;
    discount.setName(QStringLiteral("Скидка 5%"));
    discount.setPercent(true);
    discount.setIsDiscount(true);
    discount.setValue(qtkit::FixNumber(100, qint64(500)));
    QVERIFY(m_api->setDiscounts({discount}));
    QList<fiscal::CheckDiscount> readDiscounts;
    QVERIFY(m_api->getDiscounts(readDiscounts));
    QVERIFY(!readDiscounts.isEmpty());
    QCOMPARE(readDiscounts.at(0).name(), discount.name());
}

// The answer repeats the empty list as if it had been taken, but the tables stay as they were.
// That is why each list is read again and not judged by the answer.
void TestBusCommands::emptyListsChangeNothing()
{
    const QVariantList sectionsBefore = m_peer->request(QStringLiteral("getsections"))
                                                .params()
                                                .value(QStringLiteral("sections"))
                                                .toList();
    // The full parameters are compared, so a result code added to the answer would fail the test.
    QCOMPARE(m_peer->request(QStringLiteral("setsections"),
                             {{QStringLiteral("sections"), QVariantList()}})
                     .params(),
             QVariantMap({{QStringLiteral("sections"), QVariantList()}}));
    QCOMPARE(m_peer->request(QStringLiteral("getsections"))
                     .params()
                     .value(QStringLiteral("sections"))
                     .toList(),
             sectionsBefore);

    const QVariantList discountsBefore = m_peer->request(QStringLiteral("getdiscounts"))
                                                 .params()
                                                 .value(QStringLiteral("discounts"))
                                                 .toList();
    const bus::RelaydCommand answer = m_peer->request(
            QStringLiteral("setdiscounts"), {{QStringLiteral("discounts"), QVariantList()}});
    QCOMPARE(answer.name(), QStringLiteral("discounts"));
    QCOMPARE(answer.params(), QVariantMap({{QStringLiteral("discounts"), QVariantList()}}));
    QCOMPARE(m_peer->request(QStringLiteral("getdiscounts"))
                     .params()
                     .value(QStringLiteral("discounts"))
                     .toList(),
             discountsBefore);
}

// The first five columns are sent, the last five are what must be stored afterwards.
void TestBusCommands::printerSettings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baudrate");
    QTest::addColumn<int>("symbols");
    QTest::addColumn<int>("emptyLines");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<int>("storedBaudrate");
    QTest::addColumn<int>("storedSymbols");
    QTest::addColumn<int>("storedEmptyLines");
    // Each row starts from a serial printer on /dev/ttyS0, 9600 baud, 48 symbols per line and
    // 5 empty lines at the end; -1 stands for a refusal, which leaves that stored.
    QTest::newRow("serial printer")
            << 2 << "/dev/ttyS3" << 19200 << 48 << 7 << 2 << "/dev/ttyS3" << 19200 << 48 << 7;
    // Zero is a valid number of empty lines and must not be taken for a missing value, which would
    // leave 5.
    QTest::newRow("no empty lines")
            << 2 << "/dev/ttyS3" << 19200 << 48 << 0 << 2 << "/dev/ttyS3" << 19200 << 48 << 0;
    // 300 does not fit into a byte: 300 − 256 = 44 is stored. 255, the greatest value of a byte,
    // passes unchanged as the number of empty lines.
    QTest::newRow("symbols keep their low byte") << 11 << "/dev/ttyUSB0" << 115200 << 300 << 255
                                                 << 11 << "/dev/ttyUSB0" << 115200 << 44 << 255;
    // The fallback printer has empty lines of no kind of its own: they stay.
    QTest::newRow("type 0 falls back")
            << 0 << "/dev/ttyS1" << 4800 << 32 << 9 << 10 << "png" << 9600 << 64 << 5;
    // Types 0 and 12 end in the same place: type 10 on "png" with 9600 baud and 64 symbols. The
    // port, speed and width that were sent are dropped.
    QTest::newRow("type 12 falls back")
            << 12 << "/dev/ttyS1" << 4800 << 32 << 9 << 10 << "png" << 9600 << 64 << 5;
    // 256 is one more than a byte holds. Here it is not cut down as the symbols are: the whole
    // request is refused, and the valid port and speed beside it are not stored either.
    QTest::newRow("empty lines beyond a byte")
            << 2 << "/dev/ttyS3" << 19200 << 48 << 256 << -1 << "/dev/ttyS0" << 9600 << 48 << 5;
}

void TestBusCommands::printerSettings()
{
    QFETCH(int, type);
    QFETCH(QString, port);
    QFETCH(int, baudrate);
    QFETCH(int, symbols);
    QFETCH(int, emptyLines);
    QFETCH(int, storedType);
    QFETCH(QString, storedPort);
    QFETCH(int, storedBaudrate);
    QFETCH(int, storedSymbols);
    QFETCH(int, storedEmptyLines);

    // Puts the known starting point back before each row, so that a row does not see what the one
    // before it stored.
    core::FrPrinterSettings before;
    before.setType(core::PrinterDeviceType(1));
    before.setPortName(QStringLiteral("/dev/ttyS0"));
    before.setBaudrate(9600);
    before.setSymbolsPerLine(48);
    before.setEmptyStringsEtEnd(5);
    QVERIFY(m_api->setPrinterSettings(before));

    core::FrPrinterSettings request;
    request.setType(core::PrinterDeviceType(type));
    request.setPortName(port);
    request.setBaudrate(baudrate);
    request.setSymbolsPerLine(symbols);
    request.setEmptyStringsEtEnd(emptyLines);
    // Sent as a plain command, because the test needs the answer itself: its name, and either a
    // result code or the settings.
    const bus::RelaydCommand answer
            = m_peer->request(QStringLiteral("setprintersettings"), request.toMap());
    QCOMPARE(answer.name(), QStringLiteral("printerSettings"));
    // A refusal comes under the same name as a success; only the result code in it tells them
    // apart.
    if (storedType < 0) {
        QCOMPARE(resultOf(answer), int(FrResult::WrongFormat));
        // After a refusal the type of the starting point must still be stored, which is 1. The
        // other expected values are already in the row.
        storedType = 1;
    } else {
        // The answer is the request as parsed, whatever was stored.
        core::FrPrinterSettings answered;
        answered.setMap(answer.params());
        QCOMPARE(answered, request);
    }

    core::FrPrinterSettings stored;
    QVERIFY(m_api->getPrinterSettings(stored));
    QCOMPARE(int(stored.type()), storedType);
    QCOMPARE(stored.portName(), storedPort);
    QCOMPARE(stored.baudrate(), storedBaudrate);
    QCOMPARE(stored.symbolsPerLine(), storedSymbols);
    QCOMPARE(stored.emptyStringsEtEnd(), storedEmptyLines);
    // The print service is told to print with them.
    frprint::PrintServiceSettings printService;
    // The settings for the print service are a separate object that may be published after the
    // answer, so it is loaded again until its empty lines match or ten seconds have passed.
    QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return printService.parseBusObject(loadFromBus(
                                        frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME))
                                && printService.rs232Printer().emptyStringsAtEnd()
                                           == storedEmptyLines;
                     },
                     10000),
             qPrintable(QString::number(printService.rs232Printer().emptyStringsAtEnd())));
}

void TestBusCommands::vornPort()
{
    // Comparing with an optional also covers failure: a call that returned no value is not equal
    // to 4444.
    QCOMPARE(m_api->setVornPort(4444), std::optional<quint16>(4444));
    QCOMPARE(m_api->getVornPort(), std::optional<quint16>(4444));
    // The table lives in the service's tables folder.
    QVERIFY(QDir(m_profile.filePath(QStringLiteral("TELVO/tables"))).exists());
}

void TestBusCommands::badVornPortIsRefused_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::newRow("no port") << QVariantMap();
    // Port 0 is refused although it fits into 16 bits.
    QTest::newRow("zero") << QVariantMap {{QStringLiteral("port"), 0}};
    // The first number that no longer fits: cut to 16 bits, 65536 would become 0.
    QTest::newRow("above 65535") << QVariantMap {{QStringLiteral("port"), 65536}};
    // Text that is not a number must be refused as well, not read as some default port.
    QTest::newRow("not a number") << QVariantMap {{QStringLiteral("port"), QStringLiteral("http")}};
}

void TestBusCommands::badVornPortIsRefused()
{
    QFETCH(QVariantMap, params);
    // Stores a valid port first, different from the 4444 of vornPort(), so that the last check can
    // show that the refused request left it alone. QVERIFY only asks here whether a value came
    // back.
    QVERIFY(m_api->setVornPort(5555));
    const bus::RelaydCommand answer = m_peer->request(QStringLiteral("setvornport"), params);
    QCOMPARE(answer.name(), QStringLiteral("vornPort"));
    // Greater than 0 shuts out both success and the -1 that stands for an answer without a result.
    QVERIFY(resultOf(answer) > 0);
    QCOMPARE(m_api->getVornPort(), std::optional<quint16>(5555));
}

// The model's identity is kept in the settings object on the bus, together with other settings.
// Changing it means publishing that object again, and this must not lose what else is in it.
void TestBusCommands::modelData()
{
    bus::RelaydObject settings;
    settings.setName(QStringLiteral("settings.zunder"));
    // The object holds the account but no identity, so the first read below has to give the
    // service's defaults.
    settings.setContent({{QStringLiteral("remoteCashier"), QStringLiteral("ivan")},
                         {QStringLiteral("remoteCashierPsw"), QStringLiteral("Pa55")}});
    // Stored, so that the broker keeps the object for those who load it later, as loadFromBus()
    // does.
    settings.setStored(true);
    settings.setPermanent(true);
    settings.setIsLogged(false);
    settings.setDateTime(QDateTime::currentDateTime());
    settings.genUid();
    {
        // The block closes this connection as soon as the object is published.
        bus::RelaydQueryHandler handler(QStringLiteral("ventrix.writer"));
        QVERIFY(handler.open() && handler.publish(settings));
    }
    // The service has to have seen the object before the identity is changed. Otherwise it could
    // publish settings built without the password, and the check further down would fail by
    // chance.
    QVERIFY(m_kovar->waitForLog(QStringLiteral("settings.zunder")));

    const std::optional<QVariantMap> defaults = m_api->getVornModelData();
    QVERIFY(defaults);
    // With no identity in the settings, model 200 and the name and version below are the defaults.
    QCOMPARE(defaults->value(QStringLiteral("model")).toInt(), 200);
    QCOMPARE(defaults->value(QStringLiteral("name")).toString(), QStringLiteral("КЕССА-01-ФА"));
    QCOMPARE(defaults->value(QStringLiteral("ver")).toString(), QStringLiteral("0001000001"));

    // All three values differ from the defaults, so none of them can match by accident.
    const QVariantMap wanted {{QStringLiteral("model"), 300},
                              {QStringLiteral("name"), QStringLiteral("Касса-2")},
                              {QStringLiteral("ver"), QStringLiteral("0002000001")}};
    const std::optional<QVariantMap> set = m_api->setVornModelData(wanted);
    QVERIFY(set);
    QCOMPARE(set->value(QStringLiteral("model")).toInt(), 300);

    // The service republished its settings object with the new identity, password kept.
    QVERIFY(QTest::qWaitFor(
            [this] {
                // The published object may come after the answer. Until then the key is missing,
                // toInt() gives 0 and the wait goes on.
                return loadFromBus(QStringLiteral("settings.zunder"))
                               .content()
                               .value(QStringLiteral("vornKktModel"))
                               .toInt()
                       == 300;
            },
            5000));
    const bus::RelaydObject republished = loadFromBus(QStringLiteral("settings.zunder"));
    QCOMPARE(republished.content().value(QStringLiteral("vornKKtName")).toString(),
             QStringLiteral("Касса-2"));
    QCOMPARE(republished.content().value(QStringLiteral("vornKKtVersion")).toString(),
             QStringLiteral("0002000001"));
    // The password was in the object that the test wrote and not in the request, so it can only
    // have been carried over.
    QCOMPARE(republished.content().value(QStringLiteral("remoteCashierPsw")).toString(),
             QStringLiteral("Pa55"));
    // The service is now the publisher: this is its own object and not the one the test wrote.
    QCOMPARE(republished.publisher(), QStringLiteral("zunder"));
    // Written with logging off, the object must keep that when the service publishes it again.
    QVERIFY2(!republished.isLogged(), "the settings carry a password");

    // Reading again shows that the new identity is in use and was not merely repeated in the
    // answer.
    const std::optional<QVariantMap> read = m_api->getVornModelData();
    QVERIFY(read);
    QCOMPARE(read->value(QStringLiteral("model")).toInt(), 300);
    QCOMPARE(read->value(QStringLiteral("name")).toString(), QStringLiteral("Касса-2"));
}

// Model, name and version are required together. Each of the middle rows leaves out one of them,
// and the last has all three but a model that is not a number.
void TestBusCommands::incompleteModelDataIsRefused_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::newRow("nothing") << QVariantMap();
    QTest::newRow("no model") << QVariantMap {
            {QStringLiteral("name"), QStringLiteral("X")},
            {QStringLiteral("ver"), QStringLiteral("0001000001")}};
    QTest::newRow("no name") << QVariantMap {{QStringLiteral("model"), 1},
                                             {QStringLiteral("ver"), QStringLiteral("0001000001")}};
    QTest::newRow("no version") << QVariantMap {{QStringLiteral("model"), 1},
                                                {QStringLiteral("name"), QStringLiteral("X")}};
    QTest::newRow("model not a number")
            << QVariantMap {{QStringLiteral("model"), QStringLiteral("x")},
                            {QStringLiteral("name"), QStringLiteral("X")},
                            {QStringLiteral("ver"), QStringLiteral("1")}};
}

void TestBusCommands::incompleteModelDataIsRefused()
{
    QFETCH(QVariantMap, params);
    // Whatever identity is set at this point serves as the reference; the test does not depend on
    // modelData() having run.
    const QVariantMap before = m_peer->request(QStringLiteral("getvornmodeldata")).params();
    const bus::RelaydCommand answer = m_peer->request(QStringLiteral("setvornmodeldata"), params);
    QCOMPARE(answer.name(), QStringLiteral("modelData"));
    QVERIFY(resultOf(answer) > 0);
    // The whole answer is compared, so a request that was stored in part would show as well.
    QCOMPARE(m_peer->request(QStringLiteral("getvornmodeldata")).params(), before);
}

// The tests need an event loop but no windows, so they also run on a machine without a display.
QTEST_GUILESS_MAIN(TestBusCommands)
#include "tst_buscommands.moc"
