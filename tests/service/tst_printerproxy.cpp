// The printer check against a scripted print service on a private bus.

#include "emulationfixture.h"
#include "scriptedbusclient.h"

#include "vornprinterproxy.h"

#include "relayd/relaydcommand.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "slipprint/txtprintererror.h"
#include "support/mosquittobroker.h"
#include "vornframe/frprotocol.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Long enough to tell a check that waits for the answer from one that returns at once.
constexpr int PRINT_SERVICE_DELAY_MS = 300;

// Used both as the scripted answer and as the expected value, so the comparison covers the whole
// error, code and text, after its trip over the bus.
frprint::TxtPrinterError scriptedError()
{
    return frprint::TxtPrinterError(frprint::TxtPrinterError::NoPaper,
                                    QStringLiteral("Бумага закончилась"));
}

} // namespace

class TestPrinterProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void imagePrinterIsNotAsked();
    void printServiceAnswers();
    void silentPrintServiceMeansNoPrinter();
    void liveCheckGivesCommandResult_data();
    void liveCheckGivesCommandResult();

private:
    // The service's side of the bus: its answers land in the shared storage.
    bool joinBus(bool withPrintService);

    // Members are destroyed in reverse order, so the broker, declared first, outlives the clients
    // connected to it.
    MosquittoBroker m_broker;
    std::unique_ptr<EmulationFixture> m_fixture;
    std::unique_ptr<ScriptedBusClient> m_service;
    std::unique_ptr<ScriptedBusClient> m_printService;
    VornPrinterProxy m_proxy;
};

void TestPrinterProxy::initTestCase()
{
    // The types are registered before any client or signal spy exists, since both carry them in
    // signals. The broker is started once and shared by all tests.
    qRegisterMetaType<bus::RelaydCommand>();
    frprint::TextPrinterDocument::registerMetaType();
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
}

void TestPrinterProxy::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
    EmulationFixture::setPrinterType(1);
}

void TestPrinterProxy::cleanup()
{
    // The clients go before the fixture because their answers are written into the storage it
    // provides. Destroying m_service also drops its connection to m_proxy, which lives on, so
    // commands are not sent twice in the next test.
    m_printService.reset();
    m_service.reset();
    m_fixture.reset();
}

// Without the print service only the asking side joins, and a command then goes unanswered.
// Returns false if a started client has not opened within 10 seconds; callers must check this, or
// a slow start would look like a silent printer.
bool TestPrinterProxy::joinBus(bool withPrintService)
{
    m_service = std::make_unique<ScriptedBusClient>(QStringLiteral("zunder"),
                                                    ScriptedBusClient::Script());
    connect(&m_proxy, &VornPrinterProxy::sendCommand, m_service.get(),
            &ScriptedBusClient::sendCommand);
    m_service->start();
    if (withPrintService) {
        ScriptedBusClient::Script script;
        // The answer to testCmd is the scripted error as a map, sent after the delay.
        script.insert(QStringLiteral("testCmd"), {scriptedError().toMap(), PRINT_SERVICE_DELAY_MS});
        m_printService = std::make_unique<ScriptedBusClient>(
                frprint::PrintServiceSettings::SERVICE_BUSNAME, script);
        m_printService->start();
    }
    return QTest::qWaitFor(
            [this] { return m_service->isOpen() && (!m_printService || m_printService->isOpen()); },
            10000);
}

void TestPrinterProxy::imagePrinterIsNotAsked()
{
    EmulationFixture::setPrinterType(10);
    // The spy shows that no command left the proxy; the default error returned by check() would
    // not prove that by itself.
    QSignalSpy sent(&m_proxy, &VornPrinterProxy::sendCommand);
    QVERIFY(sent.isValid());
    QCOMPARE(m_proxy.check(), frprint::TxtPrinterError());
    QVERIFY(sent.isEmpty());
}

void TestPrinterProxy::printServiceAnswers()
{
    QVERIFY(joinBus(true));
    QElapsedTimer watch;
    watch.start();
    const frprint::TxtPrinterError error = m_proxy.check();
    QCOMPARE(error, scriptedError());
    // Together with the matching error this shows that check() blocked until the delayed answer
    // came.
    QVERIFY(watch.elapsed() >= PRINT_SERVICE_DELAY_MS);

    // Retries while events are processed, as the client may record the command later than the
    // answer is seen.
    QTRY_COMPARE(m_printService->commands.size(), 1);
    const bus::RelaydCommand asked = m_printService->commands.first();
    QCOMPARE(asked.name(), QStringLiteral("testCmd"));
    QCOMPARE(asked.sender(), QStringLiteral("zunder"));
    QVERIFY(asked.needAnswer());
    QVERIFY(asked.params().isEmpty());
}

void TestPrinterProxy::silentPrintServiceMeansNoPrinter()
{
    QVERIFY(joinBus(false));
    QElapsedTimer watch;
    watch.start();
    const frprint::TxtPrinterError error = m_proxy.check();
    QCOMPARE(error.errorCode(), VornPrinterProxy::NO_ANSWER);
    // The full timeout must pass before NO_ANSWER is given, so a late answer still has its chance.
    QVERIFY(watch.elapsed() >= VornPrinterProxy::CHECK_TIMEOUT_MS);
}

// Two results are told apart: 0x67 when the service reports no paper, and 0x68 when nobody
// answers. The no-paper rows use two command codes, so both must make the live check.
void TestPrinterProxy::liveCheckGivesCommandResult_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<bool>("printService");
    QTest::addColumn<int>("result");
    QTest::newRow("0x95, no paper") << quint8(0x95) << true << 0x67;
    QTest::newRow("0xDE, no paper") << quint8(0xDE) << true << 0x67;
    QTest::newRow("0x95, no print service") << quint8(0x95) << false << 0x68;
}

void TestPrinterProxy::liveCheckGivesCommandResult()
{
    QFETCH(quint8, code);
    QFETCH(bool, printService);
    QFETCH(int, result);
    QVERIFY(joinBus(printService));
    // The published printer state says the printer is ready: only asking finds the fault.
    EmulationFixture::publishPrinterState(0);
    QSignalSpy printed(&m_proxy, &VornPrinterProxy::sendDoc);
    QVERIFY(printed.isValid());
    // The proxy is handed to the command, which asks through it before printing. The empty spy
    // afterwards shows that no document was sent once the check had failed.
    const core::FrTask task = EmulationFixture::run(code, {}, &m_proxy);
    QCOMPARE(int(task.cmd().result()), result);
    QCOMPARE(task.state(), FrTaskState::Failed);
    QVERIFY(printed.isEmpty());
}

QTEST_GUILESS_MAIN(TestPrinterProxy)
#include "tst_printerproxy.moc"
