/*
 * Drives ZunderExternalApi over a real broker against FakeZunder, which answers, refuses or
 * ignores each command as scripted and records what it received. A test scripts the fake, makes a
 * blocking API call, then checks the result, the recorded request, the log and the failure kind.
 * The broker, the fake and the client are shared by the whole run, so tests that stop one of them
 * have to bring it back, and objects left on the bus are visible to later tests.
 */
#include "apiclientbus.h"
#include "support/fakezunder.h"

#include "relayd/relaydpresence.h"
#include "relayd/sharedobjectsstorage.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"
#include "support/zunderwaits.h"
#include "taxpapers/checkdiscount.h"
#include "taxpapers/fiscaldocpropertybase.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/regdata.h"
#include "zunderclient/cashier.h"
#include "zunderclient/frprintersettings.h"
#include "zunderclient/ofdsettings.h"
#include "zunderclient/section.h"
#include "zunderclient/zunderbus.h"
#include "zunderclient/zunderexternalapi.h"
#include "zunderclient/zunderfullstate.h"

#include <QtTest>

#include <memory>
#include <optional>

using core::ZunderExternalApi;

namespace {

constexpr char ClientName[] = "ventrix";
constexpr char RefusalText[] = "Данная модель ККТ не может выполнить команду";

// The number also ends the INN, padded to two digits: cashier(1, 30) gets "770123456701". Equal
// arguments therefore give equal cashiers, and different numbers differ in name and INN as well.
core::Cashier cashier(quint8 number, uint password)
{
    core::Cashier c;
    c.setNumber(number);
    c.setName(QStringLiteral("Кассир %1").arg(number));
    c.setInn(QStringLiteral("7701234567%1").arg(number, 2, 10, QLatin1Char('0')));
    c.setPassword(password);
    return c;
}

// Only the name and the direction vary; the value, the percent flag and the type are the same in
// each discount, so a comparison that fails points at one of the two arguments.
fiscal::CheckDiscount discount(const QString &name, bool isDiscount)
{
    fiscal::CheckDiscount d;
    d.setName(name);
    d.setIsDiscount(isDiscount);
    d.setPercent(true);
    d.setValue(qtkit::FixNumber(100, qint64(1000)));
    d.setType(2);
    return d;
}

// Builds the nested form in which the fiscal core reports a result: a "message" map with the code
// and its text. The code is a QVariant so that a test can also send something that is not a
// number.
QVariantMap errorMessage(const QVariant &result, const QString &text)
{
    return {{QStringLiteral("message"), QVariantMap {{QStringLiteral("result"), result},
                                                     {QStringLiteral("resultDescription"), text}}}};
}

// One call of the API for the data-driven tests; true when it succeeded.
enum Call {
    // Values start at 0 and serve as indexes into the table of
    // refusalAndSilenceAreFailures_data(), so a new command has to go to the same place in both.
    // The two settings calls are not in that table and must stay behind the commands.
    GetCashiers,
    SetCashiers,
    GetSections,
    SetSections,
    GetDiscounts,
    SetDiscounts,
    GetOfdSettings,
    SetOfdSettings,
    GetPrinterSettings,
    SetPrinterSettings,
    GetFullState,
    GetRegistrationInfo,
    Activate,
    GetVornPort,
    SetVornPort,
    GetModelData,
    SetModelData,
    GetZunderSettings,
    SetZunderSettings,
};

// Only the registration calls fill code and text; after any other call they keep 0 and an empty
// string, so tests look at them for GetRegistrationInfo and Activate alone.
struct CallOutcome
{
    bool ok = false;
    int code = 0;
    QString text;
};

// Maps an enum value to one API call with fixed, well-formed arguments, so that a failure comes
// from the scripted answer or the state of the bus and not from the input. Calls that return an
// optional count as successful when it holds a value. What a get call reads goes into locals and
// is dropped; a test that needs the data calls the API itself.
CallOutcome invoke(ZunderExternalApi &api, Call call)
{
    CallOutcome outcome;
    QList<core::Cashier> cashiers {cashier(1, 30)};
    QList<core::Section> sections {core::Section(fiscal::TaxRateVat18, QStringLiteral("A"))};
    QList<fiscal::CheckDiscount> discounts {discount(QStringLiteral("D"), true)};
    core::OfdSettings ofd;
    core::FrPrinterSettings printer;
    core::ZunderFullState state;
    // Stays empty for Activate, so that request carries no properties; GetRegistrationInfo uses
    // the same list as its output.
    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties;
    switch (call) {
    case GetCashiers:
        outcome.ok = api.getCashiers(cashiers);
        break;
    case SetCashiers:
        outcome.ok = api.setCashiers(cashiers);
        break;
    case GetSections:
        outcome.ok = api.getSections(sections);
        break;
    case SetSections:
        outcome.ok = api.setSections(sections);
        break;
    case GetDiscounts:
        outcome.ok = api.getDiscounts(discounts);
        break;
    case SetDiscounts:
        outcome.ok = api.setDiscounts(discounts);
        break;
    case GetOfdSettings:
        outcome.ok = api.getOfdSettings(ofd);
        break;
    case SetOfdSettings:
        outcome.ok = api.setOfdSettings(ofd);
        break;
    case GetPrinterSettings:
        outcome.ok = api.getPrinterSettings(printer);
        break;
    case SetPrinterSettings:
        outcome.ok = api.setPrinterSettings(printer);
        break;
    case GetFullState:
        outcome.ok = api.getFullZunderState(state);
        break;
    case GetRegistrationInfo:
        outcome.ok
                = api.getRegistrationInfo(cashier(1, 30), properties, outcome.code, outcome.text);
        break;
    case Activate:
        outcome.ok = api.activate(cashier(1, 30), false, properties, outcome.code, outcome.text);
        break;
    case GetVornPort:
        outcome.ok = api.getVornPort().has_value();
        break;
    case SetVornPort:
        outcome.ok = api.setVornPort(5555).has_value();
        break;
    case GetModelData:
        outcome.ok = api.getVornModelData().has_value();
        break;
    case SetModelData:
        outcome.ok = api.setVornModelData({{QStringLiteral("model"), 1},
                                           {QStringLiteral("ver"), QStringLiteral("0001000001")},
                                           {QStringLiteral("name"), QStringLiteral("N")}})
                             .has_value();
        break;
    case GetZunderSettings:
        outcome.ok = api.getZunderSettings().has_value();
        break;
    case SetZunderSettings:
        outcome.ok = api.setZunderSettings({{QStringLiteral("hostRs"), QStringLiteral("COM51")}});
        break;
    }
    return outcome;
}

} // namespace

// The fiscal-core client against a scripted fiscal core on a private broker.
class ApiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void cashierListsTravelWhole();
    void sectionAndDiscountLists();
    void ofdAndPrinterSettings();
    void fullState();
    void vornPortAndModelData();
    void registrationInfoAsProperties();
    void activationRequest();

    void refusalAndSilenceAreFailures_data();
    void refusalAndSilenceAreFailures();
    void unreadableAnswersAreFailures_data();
    void unreadableAnswersAreFailures();

    // QtTest runs the slots in the order they are declared. This one has to stay ahead of the
    // round trips below, because they leave the settings and the tax map on the shared bus and the
    // objects would no longer be missing.
    void missingObjectsGiveDefaults();
    void settingsObjectRoundTrip();
    void taxMapRoundTrip();
    void lateClientReadsTheSettings();
    void nestedCallIsRefused();
    void objectDestroyedWhileWaiting();
    void failedReadIsNotAnEmptyObject();
    void unreachableBusFailsAtOnce_data();
    void unreachableBusFailsAtOnce();
    void absentFiscalCoreFailsAtOnce_data();
    void absentFiscalCoreFailsAtOnce();

private:
    // Usable between initTestCase(), which creates the object, and cleanupTestCase(), which
    // deletes it; the pointer is null outside that span.
    core::ZunderExternalApi &api() { return *m_api; }
    bus::RelaydCommand lastRequest(const QString &name) const;

    // Members are destroyed in reverse order, so the broker, declared first, outlives the fake and
    // the client that are connected to it.
    MosquittoBroker m_broker;
    // Held by pointer because absentFiscalCoreFailsAtOnce() destroys the fake and puts a new one
    // in its place.
    std::unique_ptr<FakeZunder> m_zunder;
    std::unique_ptr<ApiClientBus> m_client;
    QPointer<ZunderExternalApi> m_api;
};

// The broker has to run before the two clients start, and both have to be open before the first
// call: a call made earlier could fail as unreachable or absent instead of testing its answer.
void ApiTest::initTestCase()
{
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    m_zunder = std::make_unique<FakeZunder>();
    m_client = std::make_unique<ApiClientBus>(QLatin1String(ClientName));
    QVERIFY(m_zunder->start());
    QVERIFY(m_client->start());
    QVERIFY(m_zunder->waitUntilOpen());
    QVERIFY(m_client->waitUntilOpen());
    m_api = m_client->createZunderApi(this);
}

void ApiTest::init()
{
    // Runs before every test and every data row, so lastRequest() can only find commands sent by
    // the current one.
    m_zunder->clearReceived();
}

void ApiTest::cleanup()
{
    // A test that took the broker down leaves it running for the next one.
    if (!m_broker.isRunning()) {
        QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
        // The client needs time to reconnect after the broker is back. Without this wait the next
        // test could start its call on a bus that still looks unreachable.
        QVERIFY(m_client->waitUntilOpen());
    }
}

void ApiTest::cleanupTestCase()
{
    // The API object is a child of the test object and would otherwise live on after the client it
    // is wired to. Deleting it here also removes it from its parent, so it is not deleted twice.
    delete m_api;
    m_client.reset();
    m_zunder.reset();
}

// Searches from the newest command backwards, so the last of several requests with the same name
// wins. If there is none, the result is a default command with an empty name;
// nestedCallIsRefused() relies on this to show that nothing was sent.
bus::RelaydCommand ApiTest::lastRequest(const QString &name) const
{
    const QList<bus::RelaydCommand> received = m_zunder->received();
    for (auto it = received.crbegin(); it != received.crend(); ++it) {
        if (it->name() == name)
            return *it;
    }
    return bus::RelaydCommand();
}

void ApiTest::cashierListsTravelWhole()
{
    // 4000000000 is above the largest signed 32-bit value, 2147483647, but fits an unsigned one,
    // so a password that passes through an int on the way would come back changed. The "rights"
    // key is one the test adds to the map by hand, to see whether unknown fields survive.
    QVariantMap second = cashier(2, 4000000000u).toMap();
    second.insert(QStringLiteral("rights"), 7);
    m_zunder->answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                     {{QStringLiteral("cashiers"), QVariantList {cashier(1, 30).toMap(), second}}});

    QList<core::Cashier> cashiers;
    QVERIFY(api().getCashiers(cashiers));
    QCOMPARE(cashiers.size(), 2);
    QCOMPARE(cashiers.at(0), cashier(1, 30));
    QCOMPARE(cashiers.at(1).password(), 4000000000u);

    const bus::RelaydCommand get = lastRequest(QStringLiteral("getcashiers"));
    QCOMPARE(get.receiver(), QStringLiteral("zunder"));
    QCOMPARE(get.sender(), QLatin1String(ClientName));
    QVERIFY(get.needAnswer());
    QVERIFY(get.params().isEmpty());

    // Written back whole, the unknown field included, and kept out of the logs.
    cashiers[0].setName(QStringLiteral("Новое имя"));
    // The answer holds an empty list although two cashiers are sent, so success does not hang on
    // an echo of the data. What was sent is read from the recorded request instead.
    m_zunder->answer(QStringLiteral("setcashiers"), QStringLiteral("cashiers"),
                     {{QStringLiteral("cashiers"), QVariantList()}});
    // Starts after the get and before the set, so the search below covers what is logged while the
    // passwords are written.
    LogCapture log;
    QVERIFY(api().setCashiers(cashiers));
    const bus::RelaydCommand set = lastRequest(QStringLiteral("setcashiers"));
    const QVariantList sent = set.params().value(QStringLiteral("cashiers")).toList();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("Новое имя"));
    QCOMPARE(sent.at(1).toMap().value(QStringLiteral("rights")).toInt(), 7);
    QVERIFY(!set.isLogged());
    QVERIFY(!log.contains(QStringLiteral("4000000000")));
}

// Follows the same pattern for both lists: script a get answer from known values, compare what the
// API gives back, then set the list and look at the request the fake recorded. The set answers
// carry empty lists, so they cannot stand in for the data that was sent.
void ApiTest::sectionAndDiscountLists()
{
    const QList<core::Section> sections {
            core::Section(fiscal::TaxRateVat10, QStringLiteral("Хлеб")),
            core::Section(fiscal::TaxRateNoVat, QStringLiteral("Книги"))};
    m_zunder->answer(QStringLiteral("getsections"), QStringLiteral("sections"),
                     {{QStringLiteral("sections"),
                       QVariantList {sections.at(0).toMap(), sections.at(1).toMap()}}});
    QList<core::Section> gotSections;
    QVERIFY(api().getSections(gotSections));
    QCOMPARE(gotSections, sections);

    m_zunder->answer(QStringLiteral("setsections"), QStringLiteral("sections"),
                     {{QStringLiteral("sections"), QVariantList()}});
    QVERIFY(api().setSections(sections));
    QCOMPARE(lastRequest(QStringLiteral("setsections"))
                     .params()
                     .value(QStringLiteral("sections"))
                     .toList()
                     .size(),
             2);

    const QList<fiscal::CheckDiscount> discounts {discount(QStringLiteral("Скидка"), true),
                                                  discount(QStringLiteral("Наценка"), false)};
    m_zunder->answer(QStringLiteral("getdiscounts"), QStringLiteral("discounts"),
                     {{QStringLiteral("discounts"),
                       QVariantList {discounts.at(0).toMap(), discounts.at(1).toMap()}}});
    QList<fiscal::CheckDiscount> gotDiscounts;
    QVERIFY(api().getDiscounts(gotDiscounts));
    QCOMPARE(gotDiscounts, discounts);

    m_zunder->answer(QStringLiteral("setdiscounts"), QStringLiteral("discounts"),
                     {{QStringLiteral("discounts"), QVariantList()}});
    QVERIFY(api().setDiscounts(discounts));
    const QVariantList sent = lastRequest(QStringLiteral("setdiscounts"))
                                      .params()
                                      .value(QStringLiteral("discounts"))
                                      .toList();
    QCOMPARE(sent.size(), 2);
    fiscal::CheckDiscount back;
    // Reads the sent map back through the type itself and takes the second entry, the one with
    // isDiscount false, so a direction lost on the way shows up as well as a wrong order.
    back.setMap(sent.at(1).toMap());
    QCOMPARE(back, discounts.at(1));
}

void ApiTest::ofdAndPrinterSettings()
{
    const core::OfdSettings ofd
            = core::OfdSettings::SUPPORTED_OFD.value(QStringLiteral("7704211201"));
    core::OfdSettings gotOfd;
    // A refusal is told until the next call.
    m_zunder->refuse(QStringLiteral("getofdsettings"), 0x7A, QString::fromUtf8(RefusalText));
    QVERIFY(!api().getOfdSettings(gotOfd));
    QCOMPARE(api().refusal(), QString::fromUtf8(RefusalText));
    m_zunder->answer(QStringLiteral("getofdsettings"), QStringLiteral("ofdSettings"), ofd.toMap());
    QVERIFY(api().getOfdSettings(gotOfd));
    QCOMPARE(gotOfd, ofd);
    // The successful call in between has cleared the refusal text, so a page cannot show the words
    // of an earlier failure beside a good result.
    QVERIFY(api().refusal().isEmpty());
    m_zunder->answer(QStringLiteral("setofdsettings"), QStringLiteral("ofdSettings"), ofd.toMap());
    QVERIFY(api().setOfdSettings(ofd));
    core::OfdSettings sentOfd;
    // These settings are the parameters themselves, without a wrapping key, unlike the lists above
    // that sit under "cashiers" or "sections".
    QVERIFY(sentOfd.setMap(lastRequest(QStringLiteral("setofdsettings")).params()));
    QCOMPARE(sentOfd, ofd);

    // Each field gets a value of its own, so two fields swapped or left out in the map make the
    // comparison below fail.
    core::FrPrinterSettings printer;
    printer.setType(core::PrinterDeviceType(7));
    printer.setPortName(QStringLiteral("/dev/ttyS1"));
    printer.setBaudrate(115200);
    printer.setSymbolsPerLine(42);
    printer.setEmptyStringsEtEnd(4);
    m_zunder->answer(QStringLiteral("getprintersettings"), QStringLiteral("printerSettings"),
                     printer.toMap());
    core::FrPrinterSettings gotPrinter;
    QVERIFY(api().getPrinterSettings(gotPrinter));
    QCOMPARE(gotPrinter, printer);

    // Kind 0 asks the fiscal core for its defaults and must reach it as 0.
    core::FrPrinterSettings defaults;
    defaults.setType(core::DefaultPrinter);
    m_zunder->answer(QStringLiteral("setprintersettings"), QStringLiteral("printerSettings"),
                     defaults.toMap());
    QVERIFY(api().setPrinterSettings(defaults));
    QCOMPARE(lastRequest(QStringLiteral("setprintersettings"))
                     .params()
                     .value(QStringLiteral("type"))
                     .toInt(),
             0);
}

void ApiTest::fullState()
{
    core::ZunderFullState state;
    // The offset is given in seconds: 3 * 3600 = 10800, that is UTC+3. The state goes through its
    // map and over the bus and must still compare equal, time included.
    state.setDt(QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12), Qt::OffsetFromUTC, 3 * 3600));
    state.setSerial(QStringLiteral("00106700123456"));
    state.setRegNumber(QStringLiteral("0000000001012345"));
    state.setCycle(41);
    state.setLastCheckNumber(17);
    state.setCash(qtkit::FixNumber(100, qint64(1234567)));
    fiscal::FsStatus status;
    status.setFsNumber(QStringLiteral("9999078900012345"));
    status.setFiscalized(true);
    state.setFsStatus(status);
    m_zunder->answer(QStringLiteral("getfullstate"), QStringLiteral("zunderFullState"),
                     state.toMap());

    core::ZunderFullState got;
    QVERIFY(api().getFullZunderState(got));
    QCOMPARE(got, state);
    // The plain status form is asked for.
    const QVariantMap params = lastRequest(QStringLiteral("getfullstate")).params();
    // Checked on its own because a missing key would also read as false in the next line and hide
    // that the parameter was never sent.
    QVERIFY(params.contains(QStringLiteral("beuty")));
    QCOMPARE(params.value(QStringLiteral("beuty")).toBool(), false);
}

void ApiTest::vornPortAndModelData()
{
    m_zunder->answer(QStringLiteral("getvornport"), QStringLiteral("vornPort"),
                     {{QStringLiteral("port"), 7778}});
    QCOMPARE(api().getVornPort(), std::optional<quint16>(7778));

    // The answer carries the port as stored, which is what the call gives back.
    m_zunder->answer(QStringLiteral("setvornport"), QStringLiteral("vornPort"),
                     {{QStringLiteral("port"), 7000}});
    QCOMPARE(api().setVornPort(7001), std::optional<quint16>(7000));
    QCOMPARE(lastRequest(QStringLiteral("setvornport"))
                     .params()
                     .value(QStringLiteral("port"))
                     .toInt(),
             7001);

    const QVariantMap data {{QStringLiteral("model"), 200},
                            {QStringLiteral("ver"), QStringLiteral("0001000001")},
                            {QStringLiteral("name"), QStringLiteral("КЕССА-01-ФА")}};
    m_zunder->answer(QStringLiteral("getvornmodeldata"), QStringLiteral("modelData"), data);
    // Kept as an optional and tested before it is read, since a failed call gives no map to look
    // into.
    const std::optional<QVariantMap> got = api().getVornModelData();
    QVERIFY(got);
    QCOMPARE(got->value(QStringLiteral("name")).toString(), QStringLiteral("КЕССА-01-ФА"));
    QCOMPARE(got->value(QStringLiteral("model")).toInt(), 200);

    m_zunder->answer(QStringLiteral("setvornmodeldata"), QStringLiteral("modelData"), data);
    QVERIFY(api().setVornModelData(data));
    QCOMPARE(lastRequest(QStringLiteral("setvornmodeldata"))
                     .params()
                     .value(QStringLiteral("ver"))
                     .toString(),
             QStringLiteral("0001000001"));
}

void ApiTest::registrationInfoAsProperties()
{
    fiscal::RegData regData;
    regData.setUserInn(QStringLiteral("7701234567"));
    regData.setUserName(QStringLiteral("ООО Ромашка"));
    regData.setRegNumeber(QStringLiteral("0000000001012345"));
    regData.setPaymentAddress(QStringLiteral("Москва, ул. Ленина, 1"));
    regData.setAgentFlags(0x04);
    regData.setTaxes(0x03);
    // 0x005 has bits 0 and 2 set. The API has to split this mask into separate boolean properties,
    // which are checked by tag further down.
    regData.setCashboxRegistrationFlags(0x005);
    // The fiscal core takes its time over registration data; progress shows meanwhile.
    m_zunder->answer(QStringLiteral("getregistrationinfo"), QStringLiteral("zunderCmdAnswer"),
                     regData.toMap(), 300);

    // Both spies have to exist before the call: it blocks until the answer arrives, and the
    // progress signals are emitted during that time. The 300 ms delay of the answer gives them
    // time to appear.
    QSignalSpy range(&api(), &ZunderExternalApi::progressRange);
    QSignalSpy value(&api(), &ZunderExternalApi::progressValue);
    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties;
    // Starts at a value the answer does not contain, so the 0 checked below must have been written
    // by the call.
    int code = -5;
    QString text;
    QVERIFY(api().getRegistrationInfo(cashier(1, 30), properties, code, text));
    QCOMPARE(code, 0);

    // Keyed by tag so that the checks don't depend on the order in which the API returns the
    // properties.
    QMap<int, QVariant> byTag;
    for (const auto &property : properties)
        byTag.insert(int(property->tag()), property->value());
    QCOMPARE(byTag.value(1018).toString(), QStringLiteral("7701234567"));
    QCOMPARE(byTag.value(1048).toString(), QStringLiteral("ООО Ромашка"));
    QCOMPARE(byTag.value(1037).toString(), QStringLiteral("0000000001012345"));
    QCOMPARE(byTag.value(1009).toString(), QStringLiteral("Москва, ул. Ленина, 1"));
    QCOMPARE(byTag.value(1057).toUInt(), 0x04u);
    QCOMPARE(byTag.value(1062).toUInt(), 0x03u);
    // Flags 0x005: encryption and automatic mode set, the other operating flags clear.
    QCOMPARE(byTag.value(1056).toBool(), true);
    QCOMPARE(byTag.value(1001).toBool(), true);
    // A tag that is absent gives an invalid QVariant, which also reads as false, so presence is
    // checked before the value.
    QVERIFY(byTag.contains(1002));
    QCOMPARE(byTag.value(1002).toBool(), false);
    QCOMPARE(byTag.value(1126).toBool(), false);

    const bus::RelaydCommand request = lastRequest(QStringLiteral("getregistrationinfo"));
    QCOMPARE(request.params()
                     .value(QStringLiteral("cashier"))
                     .toMap()
                     .value(QStringLiteral("number"))
                     .toInt(),
             1);
    QVERIFY(!request.isLogged());

    // The range is announced once, as 0 to 100, and the last value reported is 100, so a progress
    // bar fed by these signals ends full and not partway.
    QCOMPARE(range.size(), 1);
    QCOMPARE(range.at(0).at(0).toInt(), 0);
    QCOMPARE(range.at(0).at(1).toInt(), 100);
    QVERIFY(!value.isEmpty());
    QCOMPARE(value.last().at(0).toInt(), 100);
}

void ApiTest::activationRequest()
{
    // Result 0 in the message means success here; the same structure with a text in place of the
    // number makes the call fail, as the "result that is no number" row shows.
    m_zunder->answer(QStringLiteral("activate"), QStringLiteral("zunderCmdAnswer"),
                     errorMessage(0, QStringLiteral("OK")));
    // The null pointer in the middle is deliberate input: it must be left out without shifting or
    // losing its neighbours, so three entries here become two in the request.
    const QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties {
            fiscal::FiscalDocPropertyTemplateLoader::create(fiscal::PropertyTag::UserInn,
                                                            QStringLiteral("7701234567")),
            QSharedPointer<fiscal::FiscalDocPropertyBase>(),
            fiscal::FiscalDocPropertyTemplateLoader::create(fiscal::PropertyTag::AutonomousMode,
                                                            true)};
    int code = -5;
    QString text;
    QVERIFY(api().activate(cashier(2, 40), true, properties, code, text));
    QCOMPARE(code, 0);

    const QVariantMap params = lastRequest(QStringLiteral("activate")).params();
    QCOMPARE(params.value(QStringLiteral("preview")).toBool(), true);
    QCOMPARE(params.value(QStringLiteral("cashier"))
                     .toMap()
                     .value(QStringLiteral("password"))
                     .toUInt(),
             40u);
    const QVariantList sent = params.value(QStringLiteral("properties")).toList();
    QCOMPARE(sent.size(), 2);
    // Rebuilding the property from the sent map shows that the receiver can recover both tag and
    // value from it.
    const auto first = fiscal::FiscalDocPropertyTemplateLoader::fromMap(sent.at(0).toMap());
    QVERIFY(first);
    QCOMPARE(first->tag(), fiscal::PropertyTag::UserInn);
    QCOMPARE(first->value().toString(), QStringLiteral("7701234567"));
    // Tag 1002 is the AutonomousMode property, the third entry of the input, now directly behind
    // the first.
    QCOMPARE(sent.at(1).toMap().value(QStringLiteral("tag")).toInt(), 1002);
}

void ApiTest::refusalAndSilenceAreFailures_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("refused");

    // Every call, in the order of Call.
    const QList<QPair<Call, const char *>> calls {
            {GetCashiers, "getcashiers"},
            {SetCashiers, "setcashiers"},
            {GetSections, "getsections"},
            {SetSections, "setsections"},
            {GetDiscounts, "getdiscounts"},
            {SetDiscounts, "setdiscounts"},
            {GetOfdSettings, "getofdsettings"},
            {SetOfdSettings, "setofdsettings"},
            {GetPrinterSettings, "getprintersettings"},
            {SetPrinterSettings, "setprintersettings"},
            {GetFullState, "getfullstate"},
            {GetRegistrationInfo, "getregistrationinfo"},
            {Activate, "activate"},
            {GetVornPort, "getvornport"},
            {SetVornPort, "setvornport"},
            {GetModelData, "getvornmodeldata"},
            {SetModelData, "setvornmodeldata"},
    };
    for (const auto &call : calls) {
        QTest::addRow("%s refused", call.second) << int(call.first) << call.second << true;
    }
    // Silence costs a whole wait each: a few calls of each kind show it.
    for (const Call call : {SetCashiers, GetPrinterSettings, Activate, GetVornPort}) {
        // Uses the enum value as an index: GetVornPort is 13, and entry 13 of the list is
        // "getvornport". A list out of step with Call would script one command and invoke another.
        const char *command = calls.at(call).second;
        QTest::addRow("%s unanswered", command) << int(call) << command << false;
    }
}

// Runs one call against a fake that either refuses it or receives it and says nothing. Both must
// fail, but in ways a caller can tell apart: a refusal has the fiscal core's text and the kind
// Refused, while silence has no text, the kind Silent and a line in the log.
void ApiTest::refusalAndSilenceAreFailures()
{
    QFETCH(int, call);
    QFETCH(QString, command);
    QFETCH(bool, refused);

    // Holds the wait setting for the unanswered rows only; refused rows get their answer and keep
    // the usual waits.
    std::optional<ZunderWaits> silence;
    if (refused) {
        m_zunder->refuse(command, 0x7A, QString::fromUtf8(RefusalText));
    } else {
        m_zunder->ignore(command);
        silence.emplace(ZunderWaits::SilenceMs);
    }
    LogCapture log;
    const CallOutcome outcome = invoke(api(), Call(call));
    // Dropped as soon as the call returns, so that the setting covers this call and nothing after
    // it.
    silence.reset();
    // Takes the scripted refusal back, because the fake is shared and would refuse the same
    // command in later tests too.
    m_zunder->ignore(command);

    QVERIFY(!outcome.ok);
    // A fiscal core that is there but silent is waited for.
    QCOMPARE(log.contains(QStringLiteral("The fiscal core did not answer")), !refused);
    // The request arrived in both cases, so the failure lies in the answer and not in a command
    // that was never sent.
    QCOMPARE(lastRequest(command).name(), command);
    // The pages show the fiscal core's own words; silence has none.
    QCOMPARE(api().refusal(), refused ? QString::fromUtf8(RefusalText) : QString());
    QCOMPARE(api().failure(),
             refused ? ZunderExternalApi::Failure::Refused : ZunderExternalApi::Failure::Silent);
    // Only these two calls give a code and a text to their caller. A refusal passes on the code
    // 0x7A and its text; silence uses NO_ANSWER_CODE with a text made on the client's side, which
    // must not be empty.
    if (call == GetRegistrationInfo || call == Activate) {
        // The registration page shows the text.
        QCOMPARE(outcome.code, refused ? 0x7A : ZunderExternalApi::NO_ANSWER_CODE);
        if (refused)
            QCOMPARE(outcome.text, QString::fromUtf8(RefusalText));
        else
            QVERIFY(!outcome.text.isEmpty());
    }
}

void ApiTest::unreadableAnswersAreFailures_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answerName");
    QTest::addColumn<QVariantMap>("params");

    // The broken cashier is placed second, behind a good one, so the row shows that one unreadable
    // entry fails the whole list and the entries before it are not handed out.
    QVariantMap noPassword = cashier(1, 30).toMap();
    noPassword.remove(QStringLiteral("password"));
    QTest::newRow("cashier without password")
            << int(GetCashiers) << "getcashiers"
            << "cashiers"
            << QVariantMap {{QStringLiteral("cashiers"),
                             QVariantList {cashier(2, 1).toMap(), noPassword}}};
    QTest::newRow("section list entry not a map")
            << int(GetSections) << "getsections"
            << "sections"
            << QVariantMap {{QStringLiteral("sections"), QVariantList {QStringLiteral("Хлеб")}}};
    QTest::newRow("discounts not a list")
            << int(GetDiscounts) << "getdiscounts"
            << "discounts" << QVariantMap {{QStringLiteral("discounts"), QStringLiteral("none")}};
    // The content is valid printer settings; only the name of the answer is wrong, so the call has
    // to check the name and not just whether the map can be read.
    QTest::newRow("answer of another command") << int(GetPrinterSettings) << "getprintersettings"
                                               << "cashiers" << core::FrPrinterSettings().toMap();
    // A port must fit 16 bits, at most 65535. Cut down to quint16, 70000 would turn into 4464 and
    // look like a valid port.
    QTest::newRow("port out of range")
            << int(GetVornPort) << "getvornport"
            << "vornPort" << QVariantMap {{QStringLiteral("port"), 70000}};
    QTest::newRow("model data without version")
            << int(GetModelData) << "getvornmodeldata"
            << "modelData"
            << QVariantMap {{QStringLiteral("model"), 200},
                            {QStringLiteral("name"), QStringLiteral("N")}};
    // "bad" does not convert to a number, and a conversion that ignores this yields 0, which is
    // the code for success.
    QTest::newRow("result that is no number")
            << int(SetOfdSettings) << "setofdsettings"
            << "ofdSettings" << errorMessage(QStringLiteral("bad"), QString());
    // The plain fields are there and only the fiscal storage status is left out, so the failure
    // comes from that one gap.
    QTest::newRow("full state without status")
            << int(GetFullState) << "getfullstate"
            << "zunderFullState"
            << QVariantMap {{QStringLiteral("dt"), QString()},
                            {QStringLiteral("cycleNumber"), 1},
                            {QStringLiteral("lastCheckNumber"), 1},
                            {QStringLiteral("cash"), 0}};
}

void ApiTest::unreadableAnswersAreFailures()
{
    QFETCH(int, call);
    QFETCH(QString, command);
    QFETCH(QString, answerName);
    QFETCH(QVariantMap, params);

    m_zunder->answer(command, answerName, params);
    LogCapture log;
    // An answer did arrive, so this must not be reported as silence; it is the third kind of
    // failure beside Refused and Silent.
    QVERIFY(!invoke(api(), Call(call)).ok);
    // Every such failure leaves a line that says why; none is a refusal of the fiscal core.
    QVERIFY(!log.messages().isEmpty());
    QVERIFY(api().refusal().isEmpty());
    QCOMPARE(api().failure(), ZunderExternalApi::Failure::Unreadable);
    m_zunder->ignore(command);

    // A failed get leaves the caller's list as it was.
    if (call == GetCashiers) {
        // The script was taken back just above, so it is set again. The call is made directly
        // because invoke() keeps its list to itself, and the list starts with a cashier that the
        // answer does not contain.
        m_zunder->answer(command, answerName, params);
        QList<core::Cashier> cashiers {cashier(9, 99)};
        QVERIFY(!api().getCashiers(cashiers));
        QCOMPARE(cashiers, QList<core::Cashier> {cashier(9, 99)});
        m_zunder->ignore(command);
    }
}

void ApiTest::missingObjectsGiveDefaults()
{
    // A new installation: nobody has written the settings or the tax map yet.
    const std::optional<QVariantMap> settings = api().getZunderSettings();
    // A missing object is a successful read of an empty map. An optional without a value is kept
    // for reads that failed, as failedReadIsNotAnEmptyObject() checks.
    QVERIFY(settings);
    QVERIFY(settings->isEmpty());
    QCOMPARE(api().getTaxMap(), std::optional<core::VornTaxMap>(core::VornTaxMap()));
}

void ApiTest::settingsObjectRoundTrip()
{
    // Mixes strings, a boolean, a number and a nested map, so the comparison after reading also
    // notices types or inner levels lost on the bus.
    const QVariantMap settings {
            {QStringLiteral("remoteCashier"), QStringLiteral("kassa1")},
            {QStringLiteral("remoteCashierPsw"), QStringLiteral("s3cr3t-Pa55")},
            {QStringLiteral("fsClientId"), QStringLiteral("client-17")},
            {QStringLiteral("hostRs"), QStringLiteral("COM21")},
            {QStringLiteral("autoCloseCycle"), true},
            {QStringLiteral("fsSettings"),
             QVariantMap {{QStringLiteral("localIP"), QStringLiteral("192.168.0.10")},
                          {QStringLiteral("localPort"), 8443}}}};
    LogCapture log;
    QVERIFY(api().setZunderSettings(settings));
    std::optional<QVariantMap> read = api().getZunderSettings();
    QVERIFY(read);
    QCOMPARE(*read, settings);
    QVERIFY(!log.contains(QStringLiteral("s3cr3t-Pa55")));

    // Stored and permanent on the bus, under this client's name, kept out of the logs.
    bus::RelaydObject object;
    // The object reaches the shared storage asynchronously, so the check is repeated until it
    // holds. The content is compared as well, because finding the name alone would also accept an
    // older object.
    QTRY_VERIFY(bus::SharedObjectsStorage().get(QStringLiteral("settings.zunder"), object)
                && object.content() == settings);
    QVERIFY(object.isStored());
    QVERIFY(object.isPermanent());
    QVERIFY(!object.isLogged());
    QCOMPARE(object.publisher(), QLatin1String(ClientName));

    // A read-change-write keeps every key it does not change.
    QVariantMap changed = *read;
    // A key that was removed has to be gone after the write: the new map replaces the stored
    // object as a whole and is not merged into it.
    changed.remove(QStringLiteral("autoCloseCycle"));
    changed.insert(QStringLiteral("hostRs"), QStringLiteral("COM22"));
    QVERIFY(api().setZunderSettings(changed));
    read = api().getZunderSettings();
    QVERIFY(read);
    QCOMPARE(*read, changed);
}

void ApiTest::taxMapRoundTrip()
{
    // Sets three different rates at positions that are not adjacent, so a map that comes back as
    // the default or with rates moved to other positions does not compare equal.
    core::VornTaxMap taxMap;
    taxMap.setRate(1, fiscal::TaxRateVat0);
    taxMap.setRate(4, fiscal::TaxRateNoVat);
    taxMap.setRate(6, fiscal::TaxRateNone);
    QVERIFY(api().setTaxMap(taxMap));
    QCOMPARE(api().getTaxMap(), std::optional<core::VornTaxMap>(taxMap));
}

void ApiTest::lateClientReadsTheSettings()
{
    const QVariantMap settings {{QStringLiteral("hostRs"), QStringLiteral("COM31")},
                                {QStringLiteral("remoteInn"), QStringLiteral("7701234567")}};
    QVERIFY(api().setZunderSettings(settings));

    // A client that joins afterwards finds the object on the bus.
    ApiClientBus late(QStringLiteral("ventrix-late"));
    QVERIFY(late.start());
    QVERIFY(late.waitUntilOpen());
    // Has no parent and is declared after the client, so it is destroyed first and never outlives
    // the bus object it is wired to.
    std::unique_ptr<ZunderExternalApi> lateApi(late.createZunderApi(nullptr));
    const std::optional<QVariantMap> read = lateApi->getZunderSettings();
    QVERIFY(read);
    QCOMPARE(*read, settings);
}

void ApiTest::nestedCallIsRefused()
{
    // The answer takes 400 ms and the timer below fires after 50 ms, so the nested calls happen
    // while the outer one is still waiting.
    m_zunder->answer(QStringLiteral("getvornport"), QStringLiteral("vornPort"),
                     {{QStringLiteral("port"), 7778}}, 400);
    m_zunder->answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                     {{QStringLiteral("cashiers"), QVariantList()}});

    // A timer of the page fires while the call waits and calls the same object again.
    bool nestedDone = false;
    // The results start out as success, so the checks below can only pass if the nested calls
    // really ran and failed.
    bool nestedCommandOk = true;
    bool nestedSettingsRead = true;
    ZunderExternalApi::Failure nestedFailure = ZunderExternalApi::Failure::None;
    // The timer can fire only because the waiting call keeps an event loop running. The lambda
    // writes to locals by reference, which is fine as long as it runs before this function
    // returns.
    QTimer::singleShot(50, this, [&] {
        QList<core::Cashier> cashiers;
        nestedCommandOk = api().getCashiers(cashiers);
        nestedSettingsRead = api().getZunderSettings().has_value();
        // Read inside the lambda, since the outer call sets the failure back to None by the time
        // it returns.
        nestedFailure = api().failure();
        nestedDone = true;
    });
    const std::optional<quint16> port = api().getVornPort();
    QVERIFY(nestedDone);
    QVERIFY(!nestedCommandOk);
    QVERIFY(!nestedSettingsRead);
    QCOMPARE(nestedFailure, ZunderExternalApi::Failure::Busy);
    QCOMPARE(port, std::optional<quint16>(7778));
    // The refused calls leave nothing of theirs on the call that went through.
    QCOMPARE(api().failure(), ZunderExternalApi::Failure::None);
    // The empty name means the fake never saw the command: the nested call was turned down before
    // anything was sent.
    QCOMPARE(lastRequest(QStringLiteral("getcashiers")).name(), QString());

    // Once the call is over the object takes calls again.
    QList<core::Cashier> cashiers;
    QVERIFY(api().getCashiers(cashiers));
    m_zunder->ignore(QStringLiteral("getvornport"));
    m_zunder->ignore(QStringLiteral("getcashiers"));
}

void ApiTest::objectDestroyedWhileWaiting()
{
    // The page that owns the object goes away while the call waits.
    m_zunder->answer(QStringLiteral("getvornport"), QStringLiteral("vornPort"),
                     {{QStringLiteral("port"), 1}}, 300);
    // The QPointer turns null when the timer deletes the object, which is how the test sees that
    // the deletion took place during the call.
    QPointer<ZunderExternalApi> doomed = m_client->createZunderApi(nullptr);
    QTimer::singleShot(50, this, [&] { delete doomed; });
    // The answer is due after 300 ms and the object is gone after 50 ms, so the call has to end on
    // its own with no value, without touching its members once the wait is over.
    QVERIFY(!doomed->getVornPort());
    QVERIFY(doomed.isNull());
    m_zunder->ignore(QStringLiteral("getvornport"));
}

void ApiTest::failedReadIsNotAnEmptyObject()
{
    QVERIFY(api().setZunderSettings({{QStringLiteral("hostRs"), QStringLiteral("COM41")}}));
    bus::RelaydObject held;
    // Waits until the stored settings hold COM41 before the broker is stopped. Otherwise the value
    // might not have been kept yet, and the final check would prove nothing about the failed
    // write.
    QTRY_VERIFY(bus::SharedObjectsStorage().get(QStringLiteral("settings.zunder"), held)
                && held.content().value(QStringLiteral("hostRs")) == QStringLiteral("COM41"));

    // With the bus gone a read gives no map at all, so nothing can be written back over
    // the stored settings, and a write reports that it did not reach the bus.
    m_broker.stop();
    QVERIFY(!api().getZunderSettings());
    QCOMPARE(api().failure(), ZunderExternalApi::Failure::Unreachable);
    QVERIFY(!api().setZunderSettings({{QStringLiteral("hostRs"), QStringLiteral("COM42")}}));
    QCOMPARE(api().failure(), ZunderExternalApi::Failure::Unreachable);

    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    QVERIFY(m_client->waitUntilOpen());
    const std::optional<QVariantMap> read = api().getZunderSettings();
    QVERIFY(read);
    // COM41 and not COM42: the write that failed was not held back and delivered after the
    // reconnect, so a reported failure really means that nothing changed.
    QCOMPARE(read->value(QStringLiteral("hostRs")).toString(), QStringLiteral("COM41"));
}

void ApiTest::unreachableBusFailsAtOnce_data()
{
    // One row for each way through the API: a plain command, a command that also returns a code
    // and a text, an object read and an object write.
    QTest::addColumn<int>("call");
    QTest::newRow("command") << int(GetCashiers);
    QTest::newRow("registration command") << int(Activate);
    QTest::newRow("object load") << int(GetZunderSettings);
    QTest::newRow("object write") << int(SetZunderSettings);
}

void ApiTest::unreachableBusFailsAtOnce()
{
    QFETCH(int, call);

    // The configurator started while the broker is down: nothing listens on its port.
    m_broker.stop();
    // The test's other clients know who is on the bus until they notice that the broker
    // is gone; the call would go by what they know.
    QVERIFY(m_client->waitUntilClosed());
    QVERIFY(m_zunder->waitUntilClosed());
    // A new client that has never been connected. There is no waitUntilOpen() here, since with the
    // broker down it could not succeed.
    ApiClientBus client(QStringLiteral("ventrix-nobus"));
    QVERIFY(client.start());
    std::unique_ptr<ZunderExternalApi> api(client.createZunderApi(nullptr));

    LogCapture log;
    // With endless waits, a call that waited for an answer would hang here and not merely be slow,
    // so getting an outcome at all shows that it failed at once. CommandsAndObjects is needed
    // because two of the rows read or write an object.
    const ZunderWaits endless(ZunderWaits::EndlessMs, ZunderWaits::CommandsAndObjects);
    const CallOutcome outcome = invoke(*api, Call(call));
    QVERIFY(!outcome.ok);
    QVERIFY(log.contains(QStringLiteral("The message bus is not reachable")));
    QVERIFY(api->refusal().isEmpty());
    QCOMPARE(api->failure(), ZunderExternalApi::Failure::Unreachable);
    if (call == Activate) {
        QCOMPARE(outcome.code, ZunderExternalApi::NO_ANSWER_CODE);
        QVERIFY(outcome.text.contains(QStringLiteral("message bus")));
    }
}

void ApiTest::absentFiscalCoreFailsAtOnce_data()
{
    // Only commands are listed, as they are what the fiscal core has to answer; the settings are
    // objects held on the bus.
    QTest::addColumn<int>("call");
    QTest::newRow("command") << int(GetCashiers);
    QTest::newRow("registration command") << int(Activate);
}

void ApiTest::absentFiscalCoreFailsAtOnce()
{
    QFETCH(int, call);
    constexpr int BusWaitMs = 10000;
    const QString zunder = QLatin1String(core::zunderbus::BUS_NAME);

    // The fiscal core left the bus, as kovar does while it restarts.
    m_zunder.reset();
    // News that the core has left arrives with a delay. A call made before it would take the core
    // for merely silent and, with the endless wait below, never return.
    QTRY_VERIFY_WITH_TIMEOUT(bus::RelaydPresence::isAbsent(zunder), BusWaitMs);
    std::unique_ptr<ZunderExternalApi> api(m_client->createZunderApi(nullptr));

    LogCapture log;
    CallOutcome outcome;
    {
        // The block limits the endless wait to this one call, so the recovery steps further down
        // run with the usual waits.
        const ZunderWaits endless(ZunderWaits::EndlessMs);
        outcome = invoke(*api, Call(call));
    }
    QVERIFY(!outcome.ok);
    QVERIFY(log.contains(QStringLiteral("The fiscal core is not on the bus")));
    QVERIFY(api->refusal().isEmpty());
    // Told apart from silence: nothing was waited for.
    QCOMPARE(api->failure(), ZunderExternalApi::Failure::Absent);
    if (call == Activate) {
        // The caller gets the same code as for silence, so the text is what tells a user that the
        // fiscal core is missing from the bus.
        QCOMPARE(outcome.code, ZunderExternalApi::NO_ANSWER_CODE);
        QVERIFY(outcome.text.contains(QStringLiteral("not on the message bus")));
    }

    // Back on the bus, it is asked again.
    m_zunder = std::make_unique<FakeZunder>();
    // The new fake knows nothing of what was scripted for the old one, so the answer is set again
    // below. It also has to be in place for the next row, because init() uses m_zunder without
    // checking it.
    QVERIFY(m_zunder->start());
    QVERIFY(m_zunder->waitUntilOpen());
    // The fake being open does not yet mean that its presence has been noticed on this side; until
    // then the call would still fail as absent.
    QTRY_VERIFY_WITH_TIMEOUT(!bus::RelaydPresence::isAbsent(zunder), BusWaitMs);
    m_zunder->answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                     {{QStringLiteral("cashiers"), QVariantList {cashier(1, 30).toMap()}}});
    QList<core::Cashier> cashiers;
    // The local pointer named api hides the member function, hence this->. The call goes through
    // the shared API object, which shows that it recovers without being created anew.
    QVERIFY(this->api().getCashiers(cashiers));
    QCOMPARE(cashiers.size(), 1);
}

// Creates a QCoreApplication without any GUI, which is enough for the event loop that the waits,
// timers and queued signals need.
QTEST_GUILESS_MAIN(ApiTest)
#include "tst_api.moc"
