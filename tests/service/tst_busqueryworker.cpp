#include "kovarbusqueryworker.h"

#include "relayd/relaydqueryhandler.h"
#include "relayd/sharedobjectsstorage.h"
#include "slipprint/documentblock.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "support/environmentoverride.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"
#include "support/recordingreceiver.h"
#include "support/slowlink.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/zundersettingstable.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString SETTINGS_NAME = QStringLiteral("settings.zunder");

struct PrinterTables
{
    QString model;
    uint baudrate;
    QString port;
    int emptyLines;
};

struct PrintService
{
    bool present;
    quint8 type;
    QString model;
    int baudrate;
    QString port;
    int emptyLines;
};

void writeTables(const PrinterTables &t)
{
    core::FrDevicesSettingsTable devices;
    devices.load();
    QVERIFY(devices.setValue(1, core::FrDevicesSettingsTable::PrinterModel, t.model));
    QVERIFY(devices.setPrinterBaudrate(t.baudrate));
    QVERIFY(devices.setPrinterPort(t.port));
    QVERIFY(devices.save());
    core::FrTypeAndModes typeAndModes;
    typeAndModes.refresh();
    QVERIFY(typeAndModes.setValue(1, core::FrTypeAndModes::EmptyStringsAtEnd, t.emptyLines));
    QVERIFY(typeAndModes.save());
}

frprint::PrintServiceSettings printServiceSettings(const PrintService &p)
{
    frprint::PrintServiceSettings settings;
    settings.setPrinterType(p.type);
    frprint::Rs232PrinterSettings printer;
    printer.setModel(p.model);
    qtkit::Rs232PortSettings port;
    port.setBaudRate(p.baudrate);
    port.setPortName(p.port);
    printer.setPortSettings(port);
    printer.setEmptyStringsAtEnd(quint8(p.emptyLines));
    settings.setRs232Printer(printer);
    return settings;
}

} // namespace

Q_DECLARE_METATYPE(PrinterTables)
Q_DECLARE_METATYPE(PrintService)

// The query worker against a real bus, observed by a peer that plays the print
// service and the configurator.
class TestBusQueryWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startLoadsAndAnnounces_data();
    void startLoadsAndAnnounces();
    void slowBusIsWaitedFor();
    void downloadSettings();
    void printerReconciliation_data();
    void printerReconciliation();
    void commandsToThePrintService();

private:
    bus::RelaydObject loadFromBus(const QString &name);
    bool publish(const bus::RelaydObject &object);

    QScopedPointer<MosquittoBroker> m_broker;
    QScopedPointer<KovarBusQueryWorker> m_worker;
    QTemporaryDir m_tables;
};

void TestBusQueryWorker::initTestCase()
{
    QVERIFY(m_tables.isValid());
    core::ZunderSettingsTable::setTablesPath(m_tables.path());
}

// A broker of its own for every case: each starts with an empty bus.
void TestBusQueryWorker::init()
{
    m_broker.reset(new MosquittoBroker);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    m_worker.reset(new KovarBusQueryWorker);
}

void TestBusQueryWorker::cleanup()
{
    m_worker->doStop();
    m_worker.reset();
    m_broker.reset();
    bus::SharedObjectsStorage().remove(SETTINGS_NAME);
}

bus::RelaydObject TestBusQueryWorker::loadFromBus(const QString &name)
{
    bus::RelaydQueryHandler handler(QStringLiteral("ventrix"));
    bus::RelaydObject object;
    if (!handler.open() || !handler.loadObject(name, object))
        return bus::RelaydObject();
    return object;
}

bool TestBusQueryWorker::publish(const bus::RelaydObject &object)
{
    bus::RelaydQueryHandler handler(QStringLiteral("ventrix"));
    return handler.open() && handler.publish(object);
}

void TestBusQueryWorker::startLoadsAndAnnounces_data()
{
    QTest::addColumn<bool>("settingsOnBus");
    QTest::newRow("settings on the bus") << true;
    QTest::newRow("no settings") << false;
}

void TestBusQueryWorker::startLoadsAndAnnounces()
{
    QFETCH(bool, settingsOnBus);
    if (settingsOnBus) {
        bus::RelaydObject settings;
        settings.setName(SETTINGS_NAME);
        settings.setContent({{QStringLiteral("fsClientId"), QStringLiteral("client-1")},
                             {QStringLiteral("remoteCashierPsw"), QStringLiteral("Secret-77")}});
        settings.setStored(true);
        settings.setDateTime(QDateTime::currentDateTime());
        settings.genUid();
        QVERIFY(publish(settings));
    }
    QStringList order;
    connect(m_worker.data(), &KovarBusQueryWorker::settingsLoaded, this,
            [&order] { order << QStringLiteral("settingsLoaded"); });
    connect(m_worker.data(), &KovarBusQueryWorker::settingsReady, this,
            [&order] { order << QStringLiteral("settingsReady"); });
    LogCapture log;
    QVERIFY(m_worker->doStart());

    QCOMPARE(order,
             QStringList({QStringLiteral("settingsLoaded"), QStringLiteral("settingsReady")}));
    QCOMPARE(log.contains(QStringLiteral("START WITH DEFAULT SETTINGS")), !settingsOnBus);
    QVERIFY(!log.contains(QStringLiteral("Secret-77")));
    bus::RelaydObject stored;
    QCOMPARE(bus::SharedObjectsStorage().get(SETTINGS_NAME, stored), settingsOnBus);
    if (settingsOnBus)
        QCOMPARE(stored.content().value(QStringLiteral("fsClientId")).toString(),
                 QStringLiteral("client-1"));

    const bus::RelaydObject cashiers = loadFromBus(QStringLiteral("zunder.cashiers"));
    QVERIFY(cashiers.content().contains(QStringLiteral("cashiers")));
    QVERIFY(cashiers.isStored());
    QVERIFY(cashiers.isPermanent());
    QVERIFY(!cashiers.isLogged());
    QCOMPARE(cashiers.publisher(), QStringLiteral("zunder"));
}

// A bus that answers later than a load's first wait: it is waited for as a slow bus, said
// once, and the settings come. Before, every load failed at once, again and again, each time
// saying that the bus was not reachable.
void TestBusQueryWorker::slowBusIsWaitedFor()
{
    bus::RelaydObject settings;
    settings.setName(SETTINGS_NAME);
    settings.setContent({{QStringLiteral("fsClientId"), QStringLiteral("client-slow")}});
    settings.setStored(true);
    settings.setDateTime(QDateTime::currentDateTime());
    settings.genUid();
    QVERIFY(publish(settings));
    const QStringList broker = m_broker->address().split(QLatin1Char(':'));
    QCOMPARE(broker.size(), 2);
    SlowLink slow(QHostAddress(broker.first()), broker.last().toUShort(),
                  bus::RelaydQueryHandler::LoadWaitMs + 1000);
    EnvironmentOverride environment;
    environment.set("RELAYD_ADDRESS", "127.0.0.1:" + QByteArray::number(slow.port()));
    // Its connection takes the address when it is made.
    m_worker.reset(new KovarBusQueryWorker);
    QSignalSpy loaded(m_worker.data(), &KovarBusQueryWorker::settingsLoaded);
    LogCapture log;

    QVERIFY(m_worker->doStart());
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 60000);
    bus::RelaydObject stored;
    QVERIFY(bus::SharedObjectsStorage().get(SETTINGS_NAME, stored));
    QCOMPARE(stored.content().value(QStringLiteral("fsClientId")).toString(),
             QStringLiteral("client-slow"));
    QCOMPARE(log.count(QStringLiteral("reachable but slow to answer")), 1);
    QVERIFY2(log.count(QStringLiteral("is not reachable")) <= 1,
             qPrintable(log.messages().join(QLatin1Char('\n'))));
    QVERIFY(!log.contains(QStringLiteral("START WITH DEFAULT SETTINGS")));
}

void TestBusQueryWorker::downloadSettings()
{
    QVERIFY(m_worker->doStart());
    QSignalSpy loaded(m_worker.data(), &KovarBusQueryWorker::settingsLoaded);
    m_worker->downloadSettings();
    QCOMPARE(loaded.count(), 0);

    bus::RelaydObject settings;
    settings.setName(SETTINGS_NAME);
    settings.setContent({{QStringLiteral("vornKktModel"), 5}});
    settings.setStored(true);
    settings.setDateTime(QDateTime::currentDateTime());
    settings.genUid();
    QVERIFY(publish(settings));
    m_worker->downloadSettings();
    QCOMPARE(loaded.count(), 1);
    bus::RelaydObject stored;
    QVERIFY(bus::SharedObjectsStorage().get(SETTINGS_NAME, stored));
    QCOMPARE(stored.content().value(QStringLiteral("vornKktModel")).toInt(), 5);
}

void TestBusQueryWorker::printerReconciliation_data()
{
    QTest::addColumn<PrinterTables>("tables");
    QTest::addColumn<PrintService>("service");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("port");

    const PrinterTables tables {QStringLiteral("TM-T20"), 19200, QStringLiteral("/dev/ttyS1"), 3};
    const PrintService same {true, 1, QStringLiteral("TM-T20"), 19200, QStringLiteral("/dev/ttyS1"),
                             3};
    QTest::newRow("in line") << tables << same << false << "/dev/ttyS1";
    PrintService blanks = same;
    blanks.port = QStringLiteral("  /dev/ttyS1 ");
    QTest::newRow("port differs by blanks only") << tables << blanks << false << "  /dev/ttyS1 ";
    PrinterTables blankTable = tables;
    blankTable.port = QStringLiteral(" /dev/ttyS2 ");
    QTest::newRow("other port: the table's, blanks and all")
            << blankTable << same << true << " /dev/ttyS2 ";
    PrintService lines = same;
    lines.emptyLines = 5;
    QTest::newRow("empty lines alone") << tables << lines << true << "/dev/ttyS1";
    PrintService type = same;
    type.type = 0;
    QTest::newRow("printer type") << tables << type << true << "/dev/ttyS1";
    PrintService model = same;
    model.model = QStringLiteral("TM-T88");
    QTest::newRow("model") << tables << model << true << "/dev/ttyS1";
    PrintService rate = same;
    rate.baudrate = 9600;
    QTest::newRow("baud rate") << tables << rate << true << "/dev/ttyS1";
    QTest::newRow("no print-service object")
            << tables << PrintService {false, 0, {}, 0, {}, 0} << true << "/dev/ttyS1";
}

void TestBusQueryWorker::printerReconciliation()
{
    QFETCH(PrinterTables, tables);
    QFETCH(PrintService, service);
    QFETCH(bool, published);
    QFETCH(QString, port);
    writeTables(tables);
    if (service.present) {
        bus::RelaydObject object
                = printServiceSettings(service).toBusObject(QStringLiteral("printsrv"));
        object.setDateTime(QDateTime::currentDateTime());
        QVERIFY(publish(object));
    }
    QVERIFY(m_worker->doStart());
    const QString before = loadFromBus(frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME).uid();

    m_worker->checkPrinterSettings();
    const bus::RelaydObject after
            = loadFromBus(frprint::PrintServiceSettings::SETTINGS_OBJECT_NAME);
    QCOMPARE(after.uid() != before, published);
    if (!service.present && !published)
        return;
    frprint::PrintServiceSettings settings;
    QVERIFY(settings.parseBusObject(after));
    const frprint::Rs232PrinterSettings printer = settings.rs232Printer();
    QCOMPARE(int(settings.printerType()), 1);
    QCOMPARE(printer.model(), tables.model);
    QCOMPARE(printer.portSettings().baudRate(), qint32(tables.baudrate));
    QCOMPARE(printer.portSettings().portName(), port);
    QCOMPARE(int(printer.emptyStringsAtEnd()), tables.emptyLines);
    if (published)
        QCOMPARE(after.publisher(), QStringLiteral("zunder"));
}

void TestBusQueryWorker::commandsToThePrintService()
{
    RecordingReceiver printService(frprint::PrintServiceSettings::SERVICE_BUSNAME,
                                   bus::RelaydMsgWorker::ConfirmsCommands);
    QVERIFY(printService.open());
    QTRY_VERIFY(printService.isSubscribed());
    QVERIFY(m_worker->doStart());

    const auto document = [](const QString &line) {
        frprint::TextPrinterDocument doc;
        frprint::DocumentBlock block;
        block.setText({line});
        doc.addBlock(block);
        return doc;
    };
    const frprint::TextPrinterDocument doc = document(QStringLiteral("Строка чека"));
    const frprint::TextPrinterDocument receipt = document(QStringLiteral("ФП 3512345678"));
    QSignalSpy delivered(m_worker.data(), &KovarBusQueryWorker::receiptDelivered);
    LogCapture log;
    m_worker->print(doc);
    m_worker->printReceipt(receipt, QStringLiteral("receipt-1"), 1, true);
    m_worker->testPrinter();
    const QList<bus::RelaydCommand> &received = printService.commands;
    QTRY_COMPARE(received.size(), 3);

    QCOMPARE(received.at(0).name(), QStringLiteral("print"));
    QCOMPARE(received.at(0).params(), doc.toMap());
    QVERIFY(received.at(0).isLogged());
    QCOMPARE(received.at(1).name(), QStringLiteral("print"));
    QCOMPARE(received.at(1).params(), receipt.toMap());
    // Under the receipt's own id, whichever copy reaches the print service.
    QCOMPARE(received.at(1).uid(), QStringLiteral("receipt-1"));
    // Routed, and confirmed by the print service once it has it; the copy is named.
    QTRY_COMPARE(delivered.count(), 2);
    QCOMPARE(delivered.at(0), (QVariantList {QStringLiteral("receipt-1"), quint64(1),
                                             QVariant::fromValue(bus::RelaydDelivery::Routed)}));
    QCOMPARE(delivered.at(1), (QVariantList {QStringLiteral("receipt-1"), quint64(1),
                                             QVariant::fromValue(bus::RelaydDelivery::Confirmed)}));
    QVERIFY(received.at(1).needAck());
    // A receipt's print blocks stay out of the logs; its document number and size are
    // logged where it is made.
    QVERIFY(!received.at(1).isLogged());
    QVERIFY(!log.contains(QStringLiteral("3512345678")));
    QCOMPARE(received.at(2).name(), QStringLiteral("test"));
    QVERIFY(received.at(2).params().isEmpty());
    for (const bus::RelaydCommand &command : received) {
        QCOMPARE(command.sender(), QStringLiteral("zunder"));
        QCOMPARE(command.receiver(), frprint::PrintServiceSettings::SERVICE_BUSNAME);
        QVERIFY(!command.uid().isEmpty());
    }

    // Gone without a session that would keep it: once the broker has dropped its
    // subscription, it takes the receipt and routes it to nobody.
    printService.close();
    bus::RelaydQueryHandler probe(QStringLiteral("prober"));
    QVERIFY(probe.open());
    QList<bus::RelaydDelivery> probed;
    connect(&probe, &bus::RelaydQueryHandler::commandDelivered, this,
            [&probed](const QString &, quint64, bus::RelaydDelivery delivery) {
                probed << delivery;
            });
    QTRY_VERIFY([&] {
        bus::RelaydCommand command;
        command.setName(QStringLiteral("probe"));
        command.setSender(QStringLiteral("prober"));
        command.setReciever(frprint::PrintServiceSettings::SERVICE_BUSNAME);
        command.genUid();
        return probe.deliverCommand(command, 1, false)
               && QTest::qWaitFor([&probed] { return !probed.isEmpty(); }, 200)
               && probed.takeLast() == bus::RelaydDelivery::NoReceiver;
    }());
    m_worker->printReceipt(receipt, QStringLiteral("receipt-2"), 4, false);
    QTRY_COMPARE(delivered.count(), 3);
    QCOMPARE(delivered.at(2),
             (QVariantList {QStringLiteral("receipt-2"), quint64(4),
                            QVariant::fromValue(bus::RelaydDelivery::NoReceiver)}));
}

QTEST_GUILESS_MAIN(TestBusQueryWorker)
#include "tst_busqueryworker.moc"
